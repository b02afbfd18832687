#include "settings/DefinitionFiles.h"

#include "settings/AutostartStore.h"
#include "settings/ChoiceLists.h"
#include "settings/EntryRules.h"
#include "settings/Scrambler.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"
#include "util/ProductInfo.h"
#include "util/TextHelpers.h"
#include "util/VersionText.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace ladewart {

namespace {

const QString Section = QStringLiteral("Common");

struct SwitchKey
{
    QString key;
    Switch which;
    bool loaded; // "Watch" is written for the record but a load never switches monitoring
};

// In the order they are written.
const std::array<SwitchKey, 7> SwitchKeys{{
    {QStringLiteral("ConfDel"), Switch::ConfDel, true},
    {QStringLiteral("Sound"), Switch::Sound, true},
    {QStringLiteral("Passiv"), Switch::Passiv, true},
    {QStringLiteral("Watch"), Switch::Watch, false},
    {QStringLiteral("NoSubDir"), Switch::NoSubDir, true},
    {QStringLiteral("IgnoreErrors"), Switch::IgnoreErrors, true},
    {QStringLiteral("Resume"), Switch::Resume, true},
}};

struct TransportSwitch
{
    QString key;
    Switch which;
    int missing; // the value for a file written before the key existed
    int fresh;   // the value for a new definition
};

const std::array<TransportSwitch, 2> TransportSwitches{{
    {QStringLiteral("TempUpload"), Switch::TempUpload, 0, 1},
    {QStringLiteral("MkDirs"), Switch::MkDirs, 1, 1},
}};

// The eight text fields, each without its outer blanks and followed by a TAB. A TAB inside a
// field is stored as a blank, since on loading it would end the field and shift all later ones.
QString PackedTextFields(const WatchSettings& settings)
{
    QString packed;
    for (int i = 0; i < TextFieldCount; ++i)
        packed +=
            TrimBlanks(settings.text(i).replace(QLatin1Char('\t'), QLatin1Char(' '))) + QLatin1Char('\t');
    return packed;
}

} // namespace

DefinitionFiles::DefinitionFiles(WatchSettings& settings, AutostartStore& autostart,
                                 const QString& defaultDefinitionFile, QObject* parent)
    : QObject(parent), m_settings(settings), m_autostart(autostart),
      m_defaultDefinitionFile(defaultDefinitionFile), m_currentDefinitionFile(defaultDefinitionFile),
      m_caption(ProductTitle())
{
    connect(&m_settings, &WatchSettings::switchChanged, this, [this](Switch which, bool) {
        if (which == Switch::AutoStart)
            SetAutostart();
    });
}

QString DefinitionFiles::DefaultDefinitionFileName(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("Unbenannte FTP-Einstellung") + DefinitionExtension();
}

void DefinitionFiles::MigrateIniFile(QString& path)
{
    if (!path.endsWith(QStringLiteral(".INI"), Qt::CaseInsensitive))
        return;
    const QString renamed = path.chopped(4) + DefinitionExtension();
    // QFile::rename refuses to replace an existing file, which keeps both files as they are.
    if (QFile::rename(path, renamed))
        path = renamed;
}

void DefinitionFiles::save()
{
    if (m_settingsReady)
        WriteSettings();
    UpdateCaption();
}

void DefinitionFiles::load()
{
    ReadSettings(true);
    UpdateCaption();
}

void DefinitionFiles::resetToDefaults()
{
    ReadSettings(false);
    UpdateCaption();
}

QString DefinitionFiles::DefinitionName() const
{
    QString folder;
    QString name;
    SplitPath(m_currentDefinitionFile, folder, name);
    return name.remove(DefinitionExtension(), Qt::CaseInsensitive);
}

void DefinitionFiles::SetAutostart()
{
    if (m_settings.autoStart())
        m_autostart.AddAutostartEntry(m_currentDefinitionFile, m_currentDefinitionFile);
    else
        m_autostart.RemoveAutostartEntry(m_currentDefinitionFile);
}

void DefinitionFiles::UpdateCaption()
{
    m_caption = ProductCaption(DefinitionName());
    emit captionUpdated(m_caption);
}

void DefinitionFiles::WriteSettings()
{
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("V"), VersionText(257)},
        {QStringLiteral("FTP"), ScrambleText(PackedTextFields(m_settings), true)},
        {QStringLiteral("Intervall"), QString::number(m_settings.interval())},
        {QStringLiteral("ULcase"), QString::number(m_settings.ulCase())},
    };
    for (const SwitchKey& entry : SwitchKeys)
        values.append({entry.key, m_settings.isOn(entry.which) ? QStringLiteral("1") : QStringLiteral("0")});
    // The transport keys come after the ten older ones, so older readers find theirs where they were.
    values.append({QStringLiteral("TLS"), QString::number(m_settings.tlsMode())});
    values.append({QStringLiteral("TLSPin"), m_settings.tlsPin()});
    for (const TransportSwitch& entry : TransportSwitches)
        values.append({entry.key, m_settings.isOn(entry.which) ? QStringLiteral("1") : QStringLiteral("0")});
    // All keys in one replacement of the file: a save that cannot finish leaves the file as it was,
    // never half old, half new. The live settings keep their values; the front end says so.
    if (!m_ini.WriteIniValues(Section, values, m_currentDefinitionFile))
        emit saveFailed(m_currentDefinitionFile);
    SetAutostart();
}

void DefinitionFiles::ReadSettings(bool useFileTexts)
{
    // A reset reads and unscrambles the stored texts too, but shows the defaults instead.
    const QString plain = ScrambleText(ReadValue(QStringLiteral("FTP"), QString()), false);
    const QStringList parts = plain.isEmpty() ? QStringList() : plain.split(QLatin1Char('\t'));
    const bool textsFromFile = useFileTexts && !parts.isEmpty();
    for (int i = 0; i < TextFieldCount; ++i)
        m_settings.setText(i, textsFromFile && i < parts.size() ? parts[i] : WatchSettings::defaultText(i));
    // Folders are tidied once here, as the window's entry checks tidy what is typed, so a hand-edited
    // file reaches the engine in the same form ("/srv/web/" and "/web").
    if (!m_settings.localDir().isEmpty())
        m_settings.setText(LocalDir, TidyLocalDir(m_settings.localDir()));
    m_settings.setText(RemoteDir, TidyRemoteDir(m_settings.remoteDir()));
    // The autostart switch follows the registered entries only for settings that came from a file.
    if (textsFromFile)
        m_settings.setSwitch(Switch::AutoStart, m_autostart.HasAutostartEntry(m_currentDefinitionFile));

    m_settings.setUlCase(ClampOrDefault(ReadNumber(QStringLiteral("ULcase"), 0), 0, 2, 0));
    const int lastInterval = int(IntervalSeconds().size()) - 1;
    m_settings.setInterval(ClampOrDefault(ReadNumber(QStringLiteral("Intervall"), 0), 0, lastInterval, 0));
    // Files from before "Resume" existed keep behaving as they did; a new file has it on.
    const int resumeDefault = QFileInfo::exists(m_currentDefinitionFile) ? 0 : 1;
    for (const SwitchKey& entry : SwitchKeys)
        if (entry.loaded)
            m_settings.setSwitch(
                entry.which,
                ReadNumber(entry.key, entry.which == Switch::Resume ? resumeDefault : 0) % 2 != 0);

    // A file written before these keys existed keeps working as it did; a new definition gets the
    // safer transport.
    const bool fresh = !useFileTexts || m_currentDefinitionFile == m_defaultDefinitionFile;
    m_settings.setTlsMode(ReadTlsMode(fresh ? 1 : 0));
    m_settings.setTlsPin(ReadTlsPin());
    for (const TransportSwitch& entry : TransportSwitches)
        m_settings.setSwitch(entry.which,
                             ReadNumber(entry.key, fresh ? entry.fresh : entry.missing) % 2 != 0);
}

QString DefinitionFiles::ReadValue(const QString& key, const QString& defaultValue)
{
    return m_ini.ReadIniValue(Section, key, defaultValue, m_currentDefinitionFile);
}

int DefinitionFiles::ReadTlsMode(int missing)
{
    const QString key = QStringLiteral("TLS");
    // No line of the file can hold a line break, so this stands for a missing key.
    const QString absent = QStringLiteral("\n");
    const QString value = ReadValue(key, absent);
    if (value == absent)
        return missing;
    bool ok = false;
    const int mode = CutAtNul(value).toInt(&ok);
    if (ok && mode >= 0 && mode <= 2)
        return mode;
    // Whatever was meant, it was not "no encryption": a typo must not send the password in clear text.
    ReportUnusable(key, value,
                   QStringLiteral("Die Verbindung wird mit FTPS explizit (AUTH TLS) verschlüsselt."));
    return 1;
}

QString DefinitionFiles::ReadTlsPin()
{
    const QString key = QStringLiteral("TLSPin");
    const QString pin = CutAtNul(ReadValue(key, QString())).trimmed();
    // Anything but "sha256//..." libcurl opens as a key file: a FIFO or a device there would hold
    // every connection for good.
    if (pin.isEmpty() || pin.startsWith(QStringLiteral("sha256//")) || QFileInfo(pin).isFile())
        return pin;
    ReportUnusable(key, pin,
                   QStringLiteral("Er ist weder ein Schlüssel (sha256//...) noch eine gewöhnliche Datei und "
                                  "wird nicht verwendet; das Zertifikat des Servers wird geprüft."));
    return {};
}

void DefinitionFiles::ReportUnusable(const QString& key, const QString& value, const QString& instead)
{
    emit unusableValue(QStringLiteral("Unbrauchbarer Wert in ") + m_currentDefinitionFile +
                       QStringLiteral(": ") + key + QLatin1Char('=') + value + QStringLiteral(". ") +
                       instead);
}

int DefinitionFiles::ReadNumber(const QString& key, int defaultValue)
{
    // A number ends at a NUL, as in the system's value buffers. Anything that is not a whole
    // number within range (empty, letters, too many digits) counts as missing.
    bool ok = false;
    const int number = CutAtNul(ReadValue(key, QString::number(defaultValue))).toInt(&ok);
    return ok ? number : defaultValue;
}

} // namespace ladewart
