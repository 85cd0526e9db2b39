#include "report/report_writer.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/path.h"
#include "base/text_file_opener.h"
#include "base/text_output_file.h"
#include "report/dir_scanner.h"
#include "report/html_pages.h"
#include "report/report_format.h"
#include "report/saved_listing.h"

namespace qv {

namespace {

// A form that writes nothing and stops the walk once it has been handed
// more than limit entries.
class EntryCounter : public ReportFormat {
 public:
  struct Enough {};
  explicit EntryCounter(uint64_t limit) : limit_(limit) {}
  void begin(TextOutputFile&, const String&, NativeView) override {}
  void entry(TextOutputFile&, DirScanner&, bool, NativeView, bool) override {
    if (++entries_ > limit_) throw Enough();
  }
  void endDirectory(TextOutputFile&, uint64_t, bool) override {}
  void end(TextOutputFile&, const WalkCounts&) override {}

 private:
  const uint64_t limit_;
  uint64_t entries_ = 0;
};

}  // namespace

bool ReportWriter::holdsMoreThan(uint64_t limit, const String& directory,
                                 const NativeString& nativeDirectory, const NativeString& pattern) {
  DirectoryListing root;
  if (!root.open(directory, nativeDirectory,
                 LinkPolicy{options.followLinks, options.oneFileSystem})) {
    return false;
  }
  EntryCounter counter(limit);
  TextOutputFile nowhere;
  // The count is no part of the report: the progress shows the report's.
  auto progress = std::move(onProgress);
  onProgress = nullptr;
  // Nor does it read the checksums and owners of what it counts.
  const HashKind hash = std::exchange(options.hash, HashKind::NONE);
  const bool showOwner = std::exchange(options.showOwner, false);
  auto restore = [&] {
    onProgress = std::move(progress);
    options.hash = hash;
    options.showOwner = showOwner;
  };
  bool more = false;
  try {
    walk(nowhere, counter, root, pattern, nativeDirectory);
  } catch (const EntryCounter::Enough&) {
    more = true;
  } catch (...) {
    restore();
    throw;
  }
  restore();
  unreadable = UnreadableDirectories();
  loops = UnreadableDirectories();
  unsized = UnreadableDirectories();
  return more;
}

void UnreadableDirectories::note(const String& directory) {
  ++count;
  if (first.size() < KEPT) first.emplace_back(directory.cStr());
}

void ReportWriter::generate(const Path& outputPath, const Path& inputSpec) {
  try {
    generateReport(outputPath, inputSpec);
  } catch (const std::bad_alloc&) {
    temporaryName_.clear();
    throwError(CODE_NOT_ENOUGH_MEMORY);
  }
}

void ReportWriter::generateReport(const Path& outputPath, const Path& inputSpec) {
  const char separator[] = {PATH_SEPARATOR, '\0'};
  Path spec = inputSpec.shown().length() == 0 ? Path(String(".") + separator + "*.*") : inputSpec;

  // An input whose absolute form does not fit a path buffer is refused rather
  // than silently replaced by the current directory.
  std::string inSubject = std::string("in ") + spec.shown().cStr();
  Path directoryPath, name;
  if (!splitFullPath(spec, directoryPath, name)) throw Exception(lastError(), inSubject);
  NativeString nativePattern = name.native().empty() ? asciiNative("*.*") : name.native();

  // A saved listing stands for the tree: its own directory heads the report.
  const bool fromSaved = !options.fromListing.empty();
  const bool diff = !options.diffListing.empty();
  const std::string fromSubject = std::string("from ") + options.fromListing.shown().cStr();
  SavedListing newListing, oldListing;
  if (fromSaved) {
    newListing.open(options.fromListing, fromSubject);
    directoryPath = Path::fromNative(newListing.rootNative());
  }
  if (diff)
    oldListing.open(options.diffListing, std::string("diff ") + options.diffListing.shown().cStr());
  const String& directory = directoryPath.shown();
  const NativeString& nativeDirectory = directoryPath.native();

  const LinkPolicy links{options.followLinks, options.oneFileSystem};
  DirectoryListing root;
  if (!fromSaved) {
    // A directory that holds nothing matches nothing; any other failure of
    // the scan is the input's.
    DirScanner check;
    if (!root.open(directory, nativeDirectory, links) ||
        (!check.open(root, asciiNative("*.*"), 0) && lastError() != CODE_FILE_NOT_FOUND)) {
      throw Exception(lastError(), inSubject);
    }
  }

  unreadable = UnreadableDirectories();
  loops = UnreadableDirectories();
  unsized = UnreadableDirectories();
  TextOutputFile output;
  try {
    if (options.standardOutput) {
      output.openStandardOutput();
    } else {
      output.open(outputPath);
    }
    if (options.lineFeed) output.setLineEnd("\n");
    Path outputDirectory, outputName;
    bool outputSplit =
        !options.standardOutput && splitFullPath(outputPath, outputDirectory, outputName);
    // A named temporary file is gone once the report is done: a report of
    // its own tree does not list it.
    temporaryName_ = outputSplit ? output.temporaryName() : NativeString();
    temporaryDirectory_ = outputSplit ? outputDirectory.shown().copy() : String();
    // A page too large to open at once is split: the output becomes the
    // index of pages written into a folder beside it.
    HtmlPages pages;
    pages.pageEntries = pageEntries;
    // A saved listing, or a diff, is written as one page.
    bool split = options.format == OutputFormat::HTML && !options.standardOutput && !fromSaved &&
                 !diff &&
                 holdsMoreThan(pages.pageEntries, directory, nativeDirectory, nativePattern);
    if (split && !preparePages(outputPath, pages)) throwLastError();
    std::unique_ptr<ReportFormat> format =
        split ? makeHtmlPagesFormat(options, pages) : makeReportFormat(options);
    if (diff) format = makeDiffFormat(std::move(format), oldListing, options, nativePattern);
    if (format->patchesLines() && !output.canPatch()) throwError(SIZES_NEED_A_FILE);
    format->begin(output, directory, nativeDirectory);
    // Read again after the report file is opened when it is in the listed
    // directory: a report lists the file it replaces, or its own new entry.
    // Elsewhere the listing of the check stands (a large directory is read
    // once).
    bool readAgain = outputSplit && outputDirectory.native() == nativeDirectory;
    counts = WalkCounts();
    if (fromSaved) {
      // Only the text tree's glyphs need to know which entry ends a directory.
      bool lastFlags = !diff && options.format == OutputFormat::TEXT && !options.pathList;
      walkSaved(output, *format, options.fromListing, fromSubject, nativePattern, lastFlags);
    } else if (!readAgain || root.open(directory, nativeDirectory, links)) {
      walk(output, *format, root, nativePattern, nativeDirectory);
    } else {
      if (isShortOfResources(lastError())) throwShortOfResources(lastError(), directory);
      unreadable.note(directory);
    }
    format->end(output, counts);
    temporaryName_.clear();
    output.close();
    if (split) removeStalePages(pages);
  } catch (const Exception& exception) {
    temporaryName_.clear();
    // Whoever reads standard output may stop early (a pager quit, head
    // done): the report simply ends there.
    bool readerGone = exception.code() == CODE_BROKEN_PIPE || exception.code() == CODE_NO_DATA;
    if (options.standardOutput && readerGone) return;
    // Running out of memory is no fault of the output file.
    if (exception.code() == CODE_NOT_ENOUGH_MEMORY) throw;
    rethrowNaming(exception, std::string("out ") + outputPath.shown().cStr());
  }

  if (options.openAfterCreate && !openWithTextViewer(outputPath)) throwError(LAUNCH_FAILED);
}

}  // namespace qv
