/*
 * Keeps one desktop entry file per registered name in the autostart folder, with the file name
 * taken from EntryFile. AddAutostartEntry writes the whole entry in one go and records the name
 * under NameKey. HasAutostartEntry reads that key back and compares it with the name, so a file of
 * the same name written by something else, which lacks the key, does not count.
 * RemoveAutostartEntry just deletes the file.
 */
#include "desktop/XdgAutostartStore.h"

#include "desktop/DesktopEntryText.h"
#include "util/ProductInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace ladewart {

namespace {

const QString EntryGroup = QStringLiteral("[Desktop Entry]");

// Letters, digits, dot, underscore and hyphen, starting with a letter or digit, so the name can be
// used as a file name unchanged; any path with a separator fails the match.
bool IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(name).hasMatch();
}

// The unescaped value of key in the [Desktop Entry] group of an entry file; null when missing.
QString ReadEntryValue(const QString& file, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine());
        // Only the line end goes; blanks at the end of a value belong to it.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header switches the state, so a key of the same name in a later group is
            // never read.
            inGroup = line.trimmed() == EntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key is compared with blanks around it trimmed; the first matching line in the group
        // wins.
        if (!inGroup || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        return UnescapeDesktopValue(value);
    }
    return {};
}

} // namespace

XdgAutostartStore::XdgAutostartStore()
    : XdgAutostartStore(DefaultFolder(), QCoreApplication::applicationFilePath())
{
}

XdgAutostartStore::XdgAutostartStore(const QString& folder, const QString& program)
    : m_folder(QDir::cleanPath(folder)), m_program(program)
{
}

QString XdgAutostartStore::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostartStore::NameKey()
{
    return QStringLiteral("X-FTP-Ladewart-Definition");
}

QString XdgAutostartStore::EntryFile(const QString& name) const
{
    // A path such as "/home/u/a.ini" becomes "ftp-ladewart-" plus the first 32 hex digits of the
    // SHA-256 of its UTF-8 bytes, so the same name always finds the same file.
    const QString base =
        IsPlainName(name)
            ? name
            : QStringLiteral("ftp-ladewart-") +
                  QString::fromLatin1(
                      QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return m_folder + QLatin1Char('/') + base + QStringLiteral(".desktop");
}

void XdgAutostartStore::AddAutostartEntry(const QString& name, const QString& command)
{
    // mkpath also succeeds when the folder already exists; without the folder the save below could
    // not open.
    if (!QDir().mkpath(m_folder))
        return;
    // The title uses the command's file name without its last suffix: "/x/Mein.Server.ini" gives
    // "Mein.Server".
    const QString title = ProductCaption(QFileInfo(command).completeBaseName());
    const QString text = EntryGroup + QLatin1Char('\n') +
                         QStringLiteral("Type=Application\n"
                                        "Name=") +
                         EscapeDesktopValue(title) + QLatin1Char('\n') +
                         QStringLiteral("Comment=Startet die Überwachung dieser FTP-Einstellung\n"
                                        "Exec=") +
                         DesktopExecValue({m_program, command}) + QLatin1Char('\n') +
                         QStringLiteral("Icon=ftp-ladewart\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n") +
                         NameKey() + QLatin1Char('=') + EscapeDesktopValue(name) + QLatin1Char('\n');
    // Written aside and renamed, so a failed write never leaves half an entry behind.
    QSaveFile out(EntryFile(name));
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(text.toUtf8());
    // If the write failed, commit fails and any earlier entry file stays as it was.
    out.commit();
}

void XdgAutostartStore::RemoveAutostartEntry(const QString& name)
{
    QFile::remove(EntryFile(name));
}

bool XdgAutostartStore::HasAutostartEntry(const QString& name) const
{
    const QString recorded = ReadEntryValue(EntryFile(name), NameKey());
    // A missing key reads as null, so an empty name never matches a file that lacks the key.
    return !recorded.isNull() && recorded == name;
}

} // namespace ladewart
