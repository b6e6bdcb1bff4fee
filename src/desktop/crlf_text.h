// The engine's texts end their lines with CR LF, as the files and boxes of the platform they
// were made for want; Qt's labels, edits and boxes take LF.
#pragma once

#include <QtCore/QString>
#include <string>

inline QString FromCrLf(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  return shown;
}
