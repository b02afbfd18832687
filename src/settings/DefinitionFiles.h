// The current definition file and the copying of the settings record between the live store
// and that file (load, save, new), with the window caption that names it.
#pragma once

#include "settings/IniFile.h"

#include <QObject>
#include <QString>

namespace ladewart {

class AutostartStore;
class WatchSettings;

class DefinitionFiles : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DefinitionFiles)

public:
    // defaultDefinitionFile: the untitled definition file (DefaultDefinitionFileName(DataFolder()) in the
    // program).
    DefinitionFiles(WatchSettings& settings, AutostartStore& autostart, const QString& defaultDefinitionFile,
                    QObject* parent = nullptr);

    // dataFolder + "Unbenannte FTP-Einstellung.ftplw"; the program passes DataFolder().
    static QString DefaultDefinitionFileName(const QString& dataFolder);

    // "X.INI" (any case) is renamed to "X.ftplw"; path follows only when the rename succeeded.
    static void MigrateIniFile(QString& path);

    QString DefaultDefinitionFile() const { return m_defaultDefinitionFile; }
    QString CurrentDefinitionFile() const { return m_currentDefinitionFile; }
    void setCurrentDefinitionFile(const QString& path) { m_currentDefinitionFile = path; }

    bool SettingsReady() const { return m_settingsReady; }
    void setSettingsReady(bool ready) { m_settingsReady = ready; }

    // Writes the settings into CurrentDefinitionFile (not before SettingsReady); every one of these
    // three refreshes the caption.
    void save();
    // Reads the settings from CurrentDefinitionFile.
    void load();
    // Reads lists and switches from CurrentDefinitionFile but gives the text fields their defaults.
    void resetToDefaults();

    // The file name of CurrentDefinitionFile without ".ftplw".
    QString DefinitionName() const;

    // "FTP-Ladewart" before the first load, then "FTP-Ladewart - [" + DefinitionName() + "]".
    QString Caption() const { return m_caption; }

    // Makes the autostart entry of CurrentDefinitionFile follow the autostart switch.
    void SetAutostart();

signals:
    // Emitted by every caption refresh; front ends show it and refresh the status display.
    void captionUpdated(const QString& caption);
    // A save could not write the file; its old content is unchanged.
    void saveFailed(const QString& file);
    // A load found a value it could not take as written; text (for the log) says what is used instead.
    void unusableValue(const QString& text);

private:
    void UpdateCaption();
    void WriteSettings();
    void ReadSettings(bool useFileTexts);
    QString ReadValue(const QString& key, const QString& defaultValue);
    int ReadNumber(const QString& key, int defaultValue);
    int ReadTlsMode(int missing);
    QString ReadTlsPin();
    void ReportUnusable(const QString& key, const QString& value, const QString& instead);

    WatchSettings& m_settings;
    AutostartStore& m_autostart;
    QString m_defaultDefinitionFile;
    QString m_currentDefinitionFile;
    QString m_caption;
    bool m_settingsReady = false;
    IniFile m_ini;
};

} // namespace ladewart
