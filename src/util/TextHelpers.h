// Small text helpers shared by every area: fields, placeholders, escapes, hex.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace ladewart {

// value when low <= value <= high, else fallback (no ordering of low/high is checked).
int ClampOrDefault(int value, int low, int high, int fallback);

enum class CompareMode
{
    Binary = 0,
    CaseInsensitive = 1
};

// The n-th field (from 1) of text cut at separator; an empty separator means one blank.
QString NthField(const QString& text, int n, const QString& separator,
                 CompareMode mode = CompareMode::Binary);

QString ChooseText(const QString& ifTrue, bool flag, const QString& ifFalse);

// Replaces %10 first, then %1 .. %9; an empty argument removes its placeholder.
QString FillPlaceholders(const QString& templ, const QString& a1 = {}, const QString& a2 = {},
                         const QString& a3 = {}, const QString& a4 = {}, const QString& a5 = {},
                         const QString& a6 = {}, const QString& a7 = {}, const QString& a8 = {},
                         const QString& a9 = {}, const QString& a10 = {});

// decodeMessageEscapes(FillPlaceholders(...)): values inserted are decoded too.
QString FormatMessageText(const QString& templ, const QString& a1 = {}, const QString& a2 = {},
                          const QString& a3 = {}, const QString& a4 = {}, const QString& a5 = {},
                          const QString& a6 = {}, const QString& a7 = {}, const QString& a8 = {},
                          const QString& a9 = {}, const QString& a10 = {});

// The escapes of the program's own message texts, which break lines the Windows way and so differ
// from C's: \n is a carriage return (a message's line break), \l a line feed, \t a tab, \h a double
// quote, \x any other character itself (either case); a lone trailing backslash is dropped.
QString decodeMessageEscapes(const QString& text);

// Upper-case hex digits of value (two's complement for negatives), zero-padded to width, never cut.
QString HexPadded(qint32 value, int width);

// The part before the first NUL character.
QString CutAtNul(const QString& text);

// Message texts break lines the Windows way (CR LF, or a lone CR from an escape); labels and
// terminals break only at LF. Every CR LF and lone CR becomes one LF.
QString WithLineFeeds(QString text);

// Control characters (C0, DEL, C1, line and paragraph separators) written as \n, \r, \t or \xHH
// and \uHHHH, so that a file name cannot start a line of its own in the log or on the console.
QString EscapeControlCharacters(const QString& text);

// Bytes meant as UTF-8 made readable: what decodes is kept, every byte that does not is written \xhh.
QString EscapeInvalidUtf8(QByteArrayView bytes);

} // namespace ladewart
