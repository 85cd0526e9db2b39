/*
 * Answers the questions a walk asks of its plan: whether an entry is left out, entered, or needs
 * its details read, and whether a file passes the size and time filter. Name exclusions are
 * matched against the entry's name converted to UTF-8. Path exclusions are stored split on "/" and
 * matched one component at a time against a relative path. Every check reads the plan only, so a
 * walker and its read-ahead threads can share one plan.
 */
#include "report/walk_plan.h"

#include "report/wildcard.h"

namespace qv {

bool WalkPlan::excludes(NativeView name) const {
  // With no patterns, the UTF-8 conversion is skipped.
  if (excluded.empty()) return false;
  std::string matched;
  appendNativeAsUtf8(name, matched);
  return matchesAnyPattern(matched, excluded);
}

// Every bound is strict except since: with larger 100, a file of exactly 100 bytes fails. A file
// modified exactly at since passes, and one modified exactly at before fails.
bool FileFilter::passes(uint64_t size, Time modified, bool known) const {
  if (!any()) return true;
  if (!known) return false;
  if (larger && size <= *larger) return false;
  if (smaller && size >= *smaller) return false;
  if (since.known() && (!modified.known() || modified < since)) return false;
  if (before.known() && (!modified.known() || !(modified < before))) return false;
  return true;
}

void WalkPlan::exclude(const std::string& pattern) {
  if (pattern.find('/') == std::string::npos) {
    excluded.push_back(pattern);
    return;
  }
  std::vector<std::string> components;
  size_t start = 0;
  for (size_t end; (end = pattern.find('/', start)) != std::string::npos; start = end + 1) {
    components.push_back(pattern.substr(start, end - start));
  }
  components.push_back(pattern.substr(start));
  excludedPaths.push_back(std::move(components));
}

bool WalkPlan::excludesPath(std::string_view relative) const {
  for (const std::vector<std::string>& components : excludedPaths) {
    std::string_view rest = relative;
    bool matched = true;
    for (size_t i = 0; matched && i < components.size(); ++i) {
      size_t end = rest.find('/');
      bool lastComponent = i + 1 == components.size();
      // Only the last component may be the last piece of the path. {"src","*","build"} matches
      // "src/x/build". It fails "src/build", which runs out early, and "src/x/build/y", which has
      // one piece too many.
      if ((end == std::string_view::npos) != lastComponent) {
        matched = false;
        break;
      }
      matched = matchesPattern(rest.substr(0, end), components[i]);
      if (!lastComponent) rest.remove_prefix(end + 1);
    }
    if (matched) return true;
  }
  return false;
}

bool WalkPlan::leavesOut(uint32_t attributes, NativeView name) const {
  return (attributes & skipAttributes) != 0 || excludes(name);
}

bool WalkPlan::entersBelow(size_t depth) const {
  // maxDepth 0 enters nothing below the listing, since depth 0 < 0 is false.
  return maxDepth < 0 || depth < static_cast<size_t>(maxDepth);
}

bool WalkPlan::enters(uint32_t attributes, NativeView name) const {
  return (attributes & ATTRIBUTE_DIRECTORY) != 0 && !leavesOut(attributes, name);
}

bool WalkPlan::needsDetails(uint32_t attributes, NativeView name, bool matched) const {
  if (!details) return false;
  // A detail bit is unknown until the details are read, so any entry that might be skipped for it
  // needs them. This holds whatever leavesOut says now.
  bool detailedSkip = (skipAttributes & DETAIL_ATTRIBUTES) != 0;
  if ((attributes & ATTRIBUTE_DIRECTORY) != 0) {
    return detailedSkip || (directoryDetails && !leavesOut(attributes, name));
  }
  return matched && (detailedSkip || !leavesOut(attributes, name));
}

}  // namespace qv
