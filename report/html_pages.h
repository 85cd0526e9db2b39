// A large html report is written as several pages: an index page at the
// output's name (the top folders, each linked to the page its contents begin
// on, and the counts) and numbered pages of at most HTML_PAGE_ENTRIES
// entries each in a folder beside it named after it ("list.html" and
// "list_files/1.html", "2.html"...). HtmlPages says where the pages go and how many were written;
// the caller owns it for one run and the html form fills it in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/path.h"
#include "base/platform.h"
#include "report/report_writer.h"

namespace qv {

class ReportFormat;

struct HtmlPages {
  NativeString folder;     // the pages' folder, native, ending in the separator
  std::string folderHref;  // the folder as a link from the index page: "./list_files/"
  std::string indexHref;   // the index page as a link from a page: "../list.html"
  uint64_t pageEntries = HTML_PAGE_ENTRIES;
  uint64_t written = 0;  // the pages written so far, numbered from 1
};

// Fills pages for the report output (a file's path), making the folder when
// it is missing. False, with the last error set, when it cannot be made.
bool preparePages(const Path& output, HtmlPages& pages);

// The html form that writes the index page through the walk's output and the
// numbered pages into pages.folder, counting them in pages.written.
std::unique_ptr<ReportFormat> makeHtmlPagesFormat(const ReportOptions& options, HtmlPages& pages);

// Removes the numbered pages (and their name lists) beyond pages.written that
// an earlier, larger report left in the folder.
void removeStalePages(const HtmlPages& pages);

// Appends a native path as the path of a URL: the separator as "/", every
// byte of its UTF-8 but the unreserved ones percent-encoded.
void appendUrlPath(NativeView native, std::string& line);

}  // namespace qv
