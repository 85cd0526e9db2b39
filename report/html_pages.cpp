#include "report/html_pages.h"

#include <string>

namespace qv {

bool preparePages(const Path& output, HtmlPages& pages) {
  Path directory, name;
  if (!splitFullPath(output, directory, name)) return false;
  // "list.html" keeps its pages in "list_files", as a page saved whole by a
  // browser keeps its parts; a name without an extension keeps it whole.
  NativeString stem = name.native();
  size_t dot = stem.rfind('.');
  if (dot != NativeString::npos && dot > 0) stem.erase(dot);
  stem += asciiNative("_files");
  NativeString folder = directory.native() + stem;
  if (!makeDirectory(folder)) return false;
  folder += PATH_SEPARATOR;
  pages.folder = folder;
  // "./" keeps a name with a colon from reading as a URL's scheme.
  pages.folderHref = "./";
  appendUrlPath(stem, pages.folderHref);
  pages.folderHref += '/';
  pages.indexHref = "../";
  appendUrlPath(name.native(), pages.indexHref);
  pages.written = 0;
  return true;
}

void removeStalePages(const HtmlPages& pages) {
  for (uint64_t number = pages.written + 1;; ++number) {
    const std::string stem = std::to_string(number);
    removeFile(pages.folder + asciiNative(stem + ".js"));
    if (!removeFile(pages.folder + asciiNative(stem + ".html"))) return;
  }
}

}  // namespace qv
