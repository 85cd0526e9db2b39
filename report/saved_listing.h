// SavedListing reads back a JSON report this program wrote, one entry at a
// time, in the order the report holds them (the walk's order), so that a
// listing of any size is read with the memory of one path through it. It
// owns the open file and a buffer of it; it keeps one value per open
// directory. Names come back as the exact native names the report was made
// of: "\udc80" to "\udcff" (bytes that are no UTF-8) are those bytes again on
// POSIX. Members the report does not know (written by a later version) are
// passed over. Whatever stops the file from being such a report throws an
// Exception naming the file and the line and column where it stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/platform.h"
#include "base/string.h"
#include "base/time.h"

namespace qv {

// One step through a saved listing.
struct SavedEntry {
  enum class Kind {
    DIRECTORY,  // a directory; its contents follow, then its END
    FILE,       // any entry that is no directory
    END,        // the contents of the directory opened last are over
    DONE,       // the listed directory's contents are over; nothing follows
  };
  Kind kind = Kind::DONE;
  NativeString nativeName;  // DIRECTORY, FILE: the name as the file system held it
  std::string name;         // the same, code page 932 as the reports show it
  bool hasSize = false;     // FILE: "size"; END: the directory's total ("du")
  uint64_t size = 0;
  bool sizeAtLeast = false;  // END: the total is a lower bound
  Time time;                 // FILE: unknown when the listing has none
  bool hasAttributes = false;
  uint32_t attributes = 0;  // ATTRIBUTE_* bits of the letters held
};

class SavedListing {
 public:
  SavedListing() = default;
  SavedListing(const SavedListing&) = delete;
  SavedListing& operator=(const SavedListing&) = delete;

  // Opens file and reads up to the first entry of the listed directory.
  // Throws Exception naming subject (such as "from FILE") when the file
  // cannot be read or is no listing.
  void open(const Path& file, const std::string& subject);

  // The listed directory as the report names it: its native form and its
  // code page 932 text, both ending in the separator the report holds.
  const NativeString& rootNative() const { return rootNative_; }
  const String& root() const { return root_; }

  // Moves to the next step and fills entry. Throws as open(); after DONE,
  // which is given once the last member of the report is read, it gives
  // DONE again.
  void next(SavedEntry& entry);

  // Where the reading stands, as an error names it: the subject given to
  // open(), then line:column.
  std::string place() const;

 private:
  // The reader of the JSON text itself.
  int peek();
  int take();
  void fill();
  void skipSpace();
  void expect(char c);
  [[noreturn]] void fail(const char* what);
  std::string readString();
  uint64_t readNumber();
  void skipValue();
  void readEntryHead(SavedEntry& entry);
  void readEntryTail(SavedEntry& entry);
  void readReport();

  File file_;
  std::string subject_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
  bool atEnd_ = false;
  uint64_t line_ = 1;
  uint64_t column_ = 1;

  NativeString rootNative_;
  String root_;
  // One per open directory, the listed one first: whether an element of its
  // contents has been read (the next needs a comma).
  std::vector<bool> levels_;
  bool done_ = false;
};

}  // namespace qv
