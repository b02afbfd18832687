#include "settings/IniFile.h"

#include "settings/Windows1252.h"
#include "util/SafeFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ladewart {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");
const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// How the bytes of a file's lines are read and written: Windows-1252 as the program writes its
// files, or UTF-8 when an editor saved the file with a byte-order mark (which it keeps).
struct Encoding
{
    bool utf8 = false;

    QString decode(const QByteArray& bytes) const
    {
        return utf8 ? QString::fromUtf8(bytes) : FromWindows1252(bytes);
    }
    QByteArray encode(const QString& text) const { return utf8 ? text.toUtf8() : ToWindows1252Lossy(text); }
};

// One line of the file: its bytes and its own line end ("\r\n", "\n", "\r", or none for the last).
struct Line
{
    QByteArray text;
    QByteArray end;
};

// The lines of a file and how they are written.
struct IniText
{
    Encoding encoding;
    QList<Line> lines;
};

enum class LineKind
{
    Other,
    Section,
    Key
};

// What a line means; a line without "=" outside a section header is neither a key nor a section.
struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QString name;
    QString value;
};

IniText SplitLines(QByteArray bytes)
{
    IniText text;
    if (bytes.startsWith(Utf8Mark)) {
        text.encoding.utf8 = true;
        bytes.remove(0, Utf8Mark.size());
    }
    QList<Line>& lines = text.lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype endSize = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        lines.append({bytes.mid(start, i - start), bytes.mid(i, endSize)});
        i += endSize - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append({bytes.mid(start), {}});
    return text;
}

QString TrimSpacing(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    auto isSpacing = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && isSpacing(text[first]))
        ++first;
    while (last > first && isSpacing(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

ParsedLine Parse(const Line& line, const Encoding& encoding)
{
    const QString text = TrimSpacing(encoding.decode(line.text));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.startsWith(QLatin1Char('[')) && close > 0)
        return {LineKind::Section, TrimSpacing(text.mid(1, close - 1)), {}};
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0)
        return {LineKind::Key, TrimSpacing(text.left(equals)), TrimSpacing(text.mid(equals + 1))};
    return {};
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsBlank(const Line& line, const Encoding& encoding)
{
    return TrimSpacing(encoding.decode(line.text)).isEmpty();
}

// Where a section and a key sit among the lines of a file.
struct Location
{
    qsizetype header = -1;      // the section's header line, -1 when there is no such section
    qsizetype lastContent = -1; // the last non-blank line of the section (the header at least)
    qsizetype key = -1;         // the key's line, -1 when the section has no such key
    QString keyName;            // the key as the file spells it
    QString value;
};

Location Locate(const IniText& text, const QString& section, const QString& key)
{
    const QList<Line>& lines = text.lines;
    Location found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = Parse(lines[i], text.encoding);
        if (parsed.kind == LineKind::Section) {
            if (found.header >= 0)
                break; // the first section of that name is the one that counts
            if (SameName(parsed.name, section))
                found.header = found.lastContent = i;
            continue;
        }
        if (found.header < 0)
            continue;
        if (!IsBlank(lines[i], text.encoding))
            found.lastContent = i;
        if (found.key < 0 && parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            found.key = i;
            found.keyName = parsed.name;
            found.value = parsed.value;
        }
    }
    return found;
}

// Only a regular file is read: a FIFO would wait for a writer, a device might never end.
std::optional<QByteArray> ReadBytes(const QString& file)
{
    QFile in(file);
    if (!openWithoutWaiting(in, QIODevice::ReadOnly, FileKind::Regular))
        return std::nullopt;
    return in.readAll();
}

QString WithoutQuotes(const QString& value)
{
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

void InsertLine(IniText& ini, qsizetype at, const QString& text)
{
    QList<Line>& lines = ini.lines;
    // The line before a new one needs an end of its own.
    if (at > 0 && lines[at - 1].end.isEmpty())
        lines[at - 1].end = LineEnd;
    lines.insert(at, {ini.encoding.encode(text), LineEnd});
}

// A replacement made by root belongs to root; the file's owner and group must stay its own.
bool KeepOwner(const QString& file, int handle)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::geteuid() != 0 || ::stat(QFile::encodeName(file).constData(), &info) != 0)
        return true;
    return ::fchown(handle, info.st_uid, info.st_gid) == 0;
#else
    Q_UNUSED(file);
    Q_UNUSED(handle);
    return true;
#endif
}

bool SaveLines(const QString& file, const IniText& text, bool isNew)
{
    QSaveFile out(file);
    // Where no new file can be made beside it (a folder the user may not write to, though the file
    // itself he may), the file is rewritten in place; every byte is still checked below.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The definition files carry a password in reversible form: nobody else may read a new one.
    // Set before the first byte is written; an existing file keeps the permissions it has.
    if (isNew && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (!isNew && !KeepOwner(file, out.handle())) {
        out.cancelWriting();
        return false;
    }
    QByteArray bytes = text.encoding.utf8 ? Utf8Mark : QByteArray();
    for (const Line& line : text.lines)
        bytes += line.text + line.end;
    // A short write is no error to QIODevice; without this check a full disk would commit a
    // truncated file.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

QString IniFile::ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                              const QString& path)
{
    if (path.isEmpty())
        return defaultValue;
    const std::optional<QByteArray> bytes = ReadBytes(path);
    if (!bytes)
        return defaultValue;
    const Location found = Locate(SplitLines(*bytes), section, key);
    return found.key >= 0 ? WithoutQuotes(found.value) : defaultValue;
}

bool IniFile::WriteIniValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                             const QString& path)
{
    if (path.isEmpty())
        return false;
    const bool isNew = !QFileInfo::exists(path);
    IniText text;
    if (!isNew) {
        // A file that exists but cannot be read is left alone rather than replaced.
        const std::optional<QByteArray> bytes = ReadBytes(path);
        if (!bytes)
            return false;
        text = SplitLines(*bytes);
    }

    for (const auto& [key, value] : values) {
        const Location found = Locate(text, section, key);
        if (found.key >= 0) {
            text.lines[found.key].text = text.encoding.encode(found.keyName + QLatin1Char('=') + value);
        } else if (found.header >= 0) {
            InsertLine(text, found.lastContent + 1, key + QLatin1Char('=') + value);
        } else {
            if (!text.lines.isEmpty())
                InsertLine(text, text.lines.size(), QString());
            InsertLine(text, text.lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
            InsertLine(text, text.lines.size(), key + QLatin1Char('=') + value);
        }
    }
    return SaveLines(path, text, isNew);
}

} // namespace ladewart
