// Files reached by their wide paths, for the Windows tests: names that code
// page 932 cannot carry, and paths of any length (an absolute path is used in
// its extended-length form).
#pragma once

#include <string>
#include <vector>

namespace qv::test {

// Creates or replaces a file with content; false, with the last error set,
// when it cannot be created.
bool writeWideFile(const std::wstring& path, const std::string& content = std::string());
// The file's bytes; "(none)" when it cannot be opened.
std::string readWideFile(const std::wstring& path);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::wstring> wideNames(const std::wstring& directory);

}  // namespace qv::test
