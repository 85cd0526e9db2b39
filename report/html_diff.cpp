// What a diff adds to the HTML page: the mark in front of each entry, in a
// colour of its own, and which directories are open. Kept apart from the
// page's writer, which calls it where an entry's item begins.
#include <string>

#include "report/report_format.h"

namespace qv {

void appendHtmlMark(const EntryChange* change, std::string& line) {
  if (change == nullptr) return;
  switch (change->mark) {
    case EntryChange::Mark::ADDED:
      line += "<span style=\"color: #080\">+</span> ";
      break;
    case EntryChange::Mark::REMOVED:
      line += "<span style=\"color: #c00\">-</span> ";
      break;
    case EntryChange::Mark::CHANGED:
      line += "<span style=\"color: #a60\">~</span> ";
      break;
    default:
      line += "&nbsp; ";
  }
}

bool opensInHtml(const EntryChange* change) {
  return change == nullptr || change->mark == EntryChange::Mark::NONE;
}

}  // namespace qv
