// The one-byte code page of definition files (Windows-1252), independent of the system's codecs.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ladewart {

// Every byte has a character: the five codes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same number, as Windows does, so any byte sequence
// decodes and encodes back unchanged.
QString FromWindows1252(const QByteArray& bytes);

// Nothing when text holds a character the code page cannot represent.
std::optional<QByteArray> ToWindows1252(const QString& text);

// Like ToWindows1252, but an unrepresentable character becomes "?", as the system's conversion does.
QByteArray ToWindows1252Lossy(const QString& text);

} // namespace ladewart
