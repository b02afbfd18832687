#include "settings/Scrambler.h"

#include "settings/Windows1252.h"
#include "util/TextHelpers.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace ladewart {

namespace {

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray PlainBytes(const QString& text)
{
    const std::optional<QByteArray> codes = ToWindows1252(text);
    // A Windows-1252 text that itself starts with the mark's three characters goes the UTF-8 way
    // too, so unscrambling cannot mistake it for the mark.
    if (codes && !codes->startsWith(Utf8Mark))
        return *codes;
    return Utf8Mark + text.toUtf8();
}

QString PlainText(const QByteArray& bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return QString::fromUtf8(bytes.mid(Utf8Mark.size()));
    return FromWindows1252(bytes);
}

// Four characters as a 16-bit number; a character that is no hex digit counts as 0, so stored
// text that was edited by hand still unscrambles.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

quint16 HexGroup(QStringView group)
{
    quint16 value = 0;
    for (const QChar c : group)
        value = quint16((value << 4) | HexDigit(c));
    return value;
}

} // namespace

quint8 ScrambleKeyByte(quint16 key, qsizetype position)
{
    const int shift = int(position % 8);
    quint32 quotient = key >> shift;
    if (shift > 0) {
        const quint32 remainder = key & ((1u << shift) - 1);
        const quint32 half = 1u << (shift - 1);
        if (remainder > half || (remainder == half && (quotient & 1)))
            ++quotient;
    }
    return quint8(quotient & 0xFF);
}

QString ScrambleText(const QString& text, quint16 key, const NoiseSource& noise)
{
    const QByteArray bytes = PlainBytes(text);
    QString scrambled;
    scrambled.reserve((bytes.size() + 1) * 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 code = quint8(bytes[i]);
        const int middle = (code ^ ScrambleKeyByte(key, i + 1)) << 4;
        const int high = (noise() & 0xF) << 12;
        const int low = noise() & 0xF;
        scrambled += HexPadded(high | middle | low, 4);
    }
    return scrambled + HexPadded(key, 4);
}

QString ScrambleText(const QString& text, bool scramble)
{
    if (scramble) {
        QRandomGenerator* random = QRandomGenerator::global();
        const auto key = quint16(random->bounded(65536));
        return ScrambleText(text, key, [random] { return int(random->bounded(16)); });
    }

    if (text.size() < 5)
        return {};
    const quint16 key = HexGroup(QStringView(text).right(4));
    QByteArray bytes;
    bytes.reserve(text.size() / 4);
    // Every group that starts before the last four characters; with a length that is no multiple
    // of four the last of them overlaps the key.
    for (qsizetype start = 0; start <= text.size() - 5; start += 4) {
        const quint8 code = quint8(HexGroup(QStringView(text).mid(start, 4)) >> 4);
        bytes += char(code ^ ScrambleKeyByte(key, bytes.size() + 1));
    }
    return PlainText(bytes);
}

} // namespace ladewart
