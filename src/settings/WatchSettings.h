// The live settings record. The window binds its controls to it both ways; the engine reads it
// at the moment of use, so an edit takes effect at its next use without a save.
#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace ladewart {

// The eight text fields, by the index they have everywhere (text boxes, packed storage).
enum TextField : int
{
    ServerName = 0,
    RemoteDir = 1,
    UserName = 2,
    Password = 3,
    LocalDir = 4,
    TextTypes = 5,
    IgnorePatterns = 6,
    BinaryTypes = 7,
};
inline constexpr int TextFieldCount = 8;

enum class Switch : int
{
    ConfDel,      // ConfirmDeleteChk
    Sound,        // PlaySoundsChk
    Passiv,       // PassivFtpChk
    NoSubDir,     // NoSubDirChk
    IgnoreErrors, // IgnoreErrorsChk
    Watch,        // LadewartActiveChk: monitoring is on
    AutoStart,    // AutoStartChk
    Resume,       // ResumeChk: the first scan is compared with the state of the last run
    TempUpload,   // TempUploadChk: store under a temporary name, rename when complete
    MkDirs,       // MkDirsChk: make missing subfolders below the remote folder
};
inline constexpr int SwitchCount = 10;

class WatchSettings : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchSettings)

public:
    explicit WatchSettings(QObject* parent = nullptr);

    static QString defaultText(int index);

    QString text(int index) const;
    void setText(int index, const QString& text);

    QString serverName() const { return text(ServerName); }
    QString remoteDir() const { return text(RemoteDir); }
    QString userName() const { return text(UserName); }
    QString password() const { return text(Password); }
    QString localDir() const { return text(LocalDir); }
    // The local folder as the engine uses it: ending with exactly one separator, so the paths of a
    // scan start with it and the part below it is plain to cut; empty while no folder is entered,
    // and for a relative folder ("." and the like), which would be wherever the program was started.
    // The one place that adds or strips that separator: the field may hold it half typed.
    QString watchedFolder() const;
    // A local folder is entered, but not with its full path.
    bool hasRelativeLocalDir() const;
    QString textTypes() const { return text(TextTypes); }
    QString ignorePatterns() const { return text(IgnorePatterns); }
    QString binaryTypes() const { return text(BinaryTypes); }

    // Selected entry of the interval list; -1 while nothing is selected.
    int interval() const { return m_interval; }
    void setInterval(int index);

    // Selected entry of the file-name case list; -1 while nothing is selected.
    int ulCase() const { return m_ulCase; }
    void setUlCase(int index);

    // Encryption of the connection: 0 none, 1 explicit FTPS (AUTH TLS), 2 implicit FTPS.
    int tlsMode() const { return m_tlsMode; }
    void setTlsMode(int mode);

    // The server key the user chose to trust ("sha256//..."); empty: the certificate is checked.
    QString tlsPin() const { return m_tlsPin; }
    void setTlsPin(const QString& pin);

    bool isOn(Switch which) const { return m_switches[size_t(which)]; }
    void setSwitch(Switch which, bool on);

    bool confirmDelete() const { return isOn(Switch::ConfDel); }
    bool playSounds() const { return isOn(Switch::Sound); }
    bool passive() const { return isOn(Switch::Passiv); }
    bool noSubDir() const { return isOn(Switch::NoSubDir); }
    bool ignoreErrors() const { return isOn(Switch::IgnoreErrors); }
    bool watchActive() const { return isOn(Switch::Watch); }
    bool autoStart() const { return isOn(Switch::AutoStart); }
    bool resume() const { return isOn(Switch::Resume); }
    bool tempUpload() const { return isOn(Switch::TempUpload); }
    bool makeFolders() const { return isOn(Switch::MkDirs); }

signals:
    // Each is emitted only when the value really changes.
    void textChanged(int index, const QString& text);
    void intervalChanged(int index);
    void ulCaseChanged(int index);
    void tlsModeChanged(int mode);
    void tlsPinChanged(const QString& pin);
    void switchChanged(ladewart::Switch which, bool on);

private:
    // Stores value and announces it through changed, only when it differs: every setter's rule.
    template <typename T, typename Signal> void assign(T& member, const T& value, Signal changed)
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)(value);
    }

    std::array<QString, TextFieldCount> m_texts;
    std::array<bool, SwitchCount> m_switches{};
    int m_interval = -1;
    int m_ulCase = -1;
    int m_tlsMode = 0;
    QString m_tlsPin;
};

} // namespace ladewart
