// Text rules of freedesktop.org desktop entry files: escaped string values and the quoted Exec line.
#pragma once

#include <QString>
#include <QStringList>

namespace ladewart {

// A string value as it is written after "key=": backslash, line feed, tab and carriage return
// escaped, a leading blank written as \s so that readers do not trim it.
QString EscapeDesktopValue(const QString& text);

// The reverse of EscapeDesktopValue; an unknown escape keeps both characters.
QString UnescapeDesktopValue(const QString& value);

// The value of an Exec key that runs arguments[0] with the other arguments exactly as given:
// every argument double-quoted, with the characters the quoting rules reserve escaped, "%"
// doubled, and the whole line escaped as a string value.
QString DesktopExecValue(const QStringList& arguments);

} // namespace ladewart
