/*
 * Shows the DialogHost boxes through the replaceable box function, with the application name as
 * the caption of each. showWarning and reportError swallow every exception and give no sign of it.
 * messageBox turns a zero result into the last error.
 */
#include "app/application.h"

#include <string>

#include "report/report_writer.h"

namespace qv {

Application::Application() : instanceHandle_(currentModule()), box_(showMessageBox) {}

int Application::showWarning(WindowHandle owner, const char* text) {
  try {
    return box_(owner, text, name_.cStr(), BOX_WARNING);
  } catch (...) {
    return 0;
  }
}

int Application::messageBox(WindowHandle owner, const String& text, unsigned style) {
  int result = box_(owner, text.cStr(), name_.cStr(), style);
  if (result == 0) throwLastError();
  return result;
}

void Application::reportError(WindowHandle owner, const Exception& exception, Naming naming) {
  if (exception.text() == nullptr) return;
  try {
    std::string text;
    // The subject passes through appendShown, so a control character in it cannot break the
    // message.
    if (naming == Naming::WITH_SUBJECT && !exception.subject().empty()) {
      appendShown(exception.subject(), text);
      text += ": ";
      text += exception.text();
      dropLineEnd(text);
    } else {
      text = exception.text();
    }
    box_(owner, text.c_str(), name_.cStr(), BOX_WARNING);
  } catch (...) {
  }
}

}  // namespace qv
