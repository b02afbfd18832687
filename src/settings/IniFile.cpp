#include "settings/IniFile.h"

#include "settings/Windows1252.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace ladewart {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// One line of the file: its bytes and its own line end ("\r\n", "\n", "\r", or none for the last).
struct Line
{
    QByteArray text;
    QByteArray end;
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

QList<Line> SplitLines(const QByteArray& bytes)
{
    QList<Line> lines;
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
    return lines;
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

ParsedLine Parse(const Line& line)
{
    const QString text = TrimSpacing(FromWindows1252(line.text));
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

bool IsBlank(const Line& line)
{
    return TrimSpacing(FromWindows1252(line.text)).isEmpty();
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

Location Locate(const QList<Line>& lines, const QString& section, const QString& key)
{
    Location found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = Parse(lines[i]);
        if (parsed.kind == LineKind::Section) {
            if (found.header >= 0)
                break; // the first section of that name is the one that counts
            if (SameName(parsed.name, section))
                found.header = found.lastContent = i;
            continue;
        }
        if (found.header < 0)
            continue;
        if (!IsBlank(lines[i]))
            found.lastContent = i;
        if (found.key < 0 && parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            found.key = i;
            found.keyName = parsed.name;
            found.value = parsed.value;
        }
    }
    return found;
}

std::optional<QByteArray> ReadBytes(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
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

void InsertLine(QList<Line>& lines, qsizetype at, const QString& text)
{
    // The line before a new one needs an end of its own.
    if (at > 0 && lines[at - 1].end.isEmpty())
        lines[at - 1].end = LineEnd;
    lines.insert(at, {ToWindows1252Lossy(text), LineEnd});
}

bool SaveLines(const QString& file, const QList<Line>& lines, bool isNew)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The definition files carry a password in reversible form: nobody else may read a new one.
    // Set before the first byte is written; an existing file keeps the permissions it has.
    if (isNew && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray bytes;
    for (const Line& line : lines)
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

QString IniFile::Resolve(const QString& file)
{
    if (!file.isEmpty())
        m_rememberedFile = file;
    return m_rememberedFile;
}

QString IniFile::ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                              const QString& file)
{
    const QString path = Resolve(file);
    if (path.isEmpty())
        return defaultValue;
    const std::optional<QByteArray> bytes = ReadBytes(path);
    if (!bytes)
        return defaultValue;
    const Location found = Locate(SplitLines(*bytes), section, key);
    return found.key >= 0 ? WithoutQuotes(found.value) : defaultValue;
}

bool IniFile::WriteIniValue(const QString& section, const QString& key, const QString& value,
                            const QString& file)
{
    return WriteIniValues(section, {{key, value}}, file);
}

bool IniFile::WriteIniValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                             const QString& file)
{
    const QString path = Resolve(file);
    if (path.isEmpty())
        return false;
    const bool isNew = !QFileInfo::exists(path);
    QList<Line> lines;
    if (!isNew) {
        // A file that exists but cannot be read is left alone rather than replaced.
        const std::optional<QByteArray> bytes = ReadBytes(path);
        if (!bytes)
            return false;
        lines = SplitLines(*bytes);
    }

    for (const auto& [key, value] : values) {
        const Location found = Locate(lines, section, key);
        if (found.key >= 0) {
            lines[found.key].text = ToWindows1252Lossy(found.keyName + QLatin1Char('=') + value);
        } else if (found.header >= 0) {
            InsertLine(lines, found.lastContent + 1, key + QLatin1Char('=') + value);
        } else {
            if (!lines.isEmpty())
                InsertLine(lines, lines.size(), QString());
            InsertLine(lines, lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
            InsertLine(lines, lines.size(), key + QLatin1Char('=') + value);
        }
    }
    return SaveLines(path, lines, isNew);
}

} // namespace ladewart
