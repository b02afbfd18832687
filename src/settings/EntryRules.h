// The tidying applied to a text field of the settings when the user leaves it. Blanks here are
// code 32 only; tabs and other white space are kept.
#pragma once

#include <QString>

namespace ladewart {

// Leading and trailing blanks removed.
QString TrimBlanks(const QString& text);

// Trimmed, every "ftp:" (this case only) removed, then every "/" and "\" removed.
QString TidyServerName(const QString& text);

// Backslashes turned into slashes, trimmed, then one final "/" removed.
QString TidyRemoteDir(const QString& text);

// Slashes turned into the native separator, one separator added at the end when missing, then
// trimmed: a blank typed at the end stays in front of the added separator.
QString TidyLocalDir(const QString& text);

// Trimmed, runs of blanks reduced to one.
QString TidyTextTypes(const QString& text);

// What is said about a local folder entered without its full path (WatchSettings::hasRelativeLocalDir).
QString relativeLocalDirText(const QString& folder);

} // namespace ladewart
