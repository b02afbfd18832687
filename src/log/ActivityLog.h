// The activity log: one time-stamped line per event, appended to a plain text file.
// Every line opens, appends and closes the file; failures are swallowed, counted, and named in the
// next line that can be written.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ladewart {

class ActivityLog
{
public:
    explicit ActivityLog(const QString& logFileName = {});

    // dataFolder + "FTP-Ladewart-Protokoll.txt"; the program passes DataFolder().
    static QString DefaultLogFileName(const QString& dataFolder);

    QString LogFileName() const { return m_logFileName; }

    // Appends "date time text" to LogFileName. Never fails towards the caller.
    void WriteLog(const QString& text);

    // The lines every front end writes when it has loaded its definition file and when it ends:
    // "FTP-Ladewart gestartet und verwendet Einstellungen aus <file>." and "FTP-Ladewart beendet."
    void WriteStarted(const QString& definitionFile);
    void WriteEnded();

private:
    QString m_logFileName;
    qint64 m_lostLines = 0; // lines that could not be written since the last one that could
};

} // namespace ladewart
