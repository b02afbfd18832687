/*
 * Holds the settings record: the text fields in an array indexed by field number, plus the
 * interval, case, TLS and switch values. Each setter compares the new value with the stored one
 * and emits its change signal only on a real change, so listeners see no echo from unchanged
 * writes. The constructor fills every text field with its default from defaultText before anything
 * else can read them.
 */
#include "settings/WatchSettings.h"

#include "util/PathHelpers.h"

#include <QDir>

namespace ladewart {

namespace {

QString DefaultLocalDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\Eigene Dateien\\Meine Webs\\");
#else
    // The same placeholder folder, spelled the way this platform writes paths.
    return QDir::homePath() + QStringLiteral("/Eigene Dateien/Meine Webs/");
#endif
}

} // namespace

WatchSettings::WatchSettings(QObject* parent) : QObject(parent)
{
    for (int i = 0; i < TextFieldCount; ++i)
        m_texts[size_t(i)] = defaultText(i);
}

QString WatchSettings::defaultText(int index)
{
    switch (index) {
    case ServerName:
        return QStringLiteral("ftp.ihr-server.de");
    case RemoteDir:
        return QStringLiteral("/verzeichnis/auf/dem/server");
    case UserName:
        return QStringLiteral("Benutzer-Name");
    case Password:
        return QStringLiteral("mOntag9e");
    case LocalDir:
        return DefaultLocalDir();
    case TextTypes:
        return QStringLiteral(".htm .html .shtml .pl .php .php3 .php4 .txt .inc .htt");
    case IgnorePatterns:
        return QStringLiteral("\\temp \\tmp \\backups");
    case BinaryTypes:
        return QStringLiteral(".jpe .jpg .png .gif .com .exe .zip .rar .class .wav");
    default:
        return {};
    }
}

QString WatchSettings::text(int index) const
{
    // An index outside 0 to TextFieldCount-1 yields an empty string instead of reading past the
    // array.
    return (index >= 0 && index < TextFieldCount) ? m_texts[size_t(index)] : QString();
}

void WatchSettings::setText(int index, const QString& text)
{
    if (index < 0 || index >= TextFieldCount || m_texts[size_t(index)] == text)
        return;
    m_texts[size_t(index)] = text;
    emit textChanged(index, text);
}

QString WatchSettings::watchedFolder() const
{
    QString folder = localDir();
    // A relative local folder is not watched at all, since what it points to would depend on the
    // folder the program started in.
    if (folder.isEmpty() || hasRelativeLocalDir())
        return {};
    const QChar separator = NativeSeparator();
    // This collapses repeated separators at the end only: "C:\Webs\\\" becomes "C:\Webs\". The
    // size check leaves a lone separator such as a root "/" untouched.
    while (folder.size() > 1 && folder.endsWith(separator) && folder.at(folder.size() - 2) == separator)
        folder.chop(1);
    return withTrailingSeparator(folder);
}

bool WatchSettings::hasRelativeLocalDir() const
{
    return !localDir().isEmpty() && QDir::isRelativePath(localDir());
}

void WatchSettings::setInterval(int index)
{
    assign(m_interval, index, &WatchSettings::intervalChanged);
}

void WatchSettings::setUlCase(int index)
{
    assign(m_ulCase, index, &WatchSettings::ulCaseChanged);
}

void WatchSettings::setTlsMode(int mode)
{
    assign(m_tlsMode, mode, &WatchSettings::tlsModeChanged);
}

void WatchSettings::setTlsPin(const QString& pin)
{
    assign(m_tlsPin, pin, &WatchSettings::tlsPinChanged);
}

void WatchSettings::setSwitch(Switch which, bool on)
{
    // A reference into the switch array, so the comparison and the store act on the same slot.
    bool& current = m_switches[size_t(which)];
    if (current == on)
        return;
    current = on;
    emit switchChanged(which, on);
}

} // namespace ladewart
