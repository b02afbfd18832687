#include "log/ActivityLog.h"

#include "util/AppLocations.h"
#include "util/ProductInfo.h"
#include "util/SafeFiles.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

#include <QDateTime>
#include <QFile>

namespace ladewart {

namespace {

QByteArray LineEnd()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// Appends bytes whole or not at all: on a full disk a cut line would run on into the next one.
bool AppendWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Made for its owner only; a FIFO or a device named as the log never holds the program.
    if (!openWithoutWaiting(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                            FileKind::Any))
        return false;
    const qint64 before = file.size();
    if (file.write(bytes) == bytes.size())
        return true;
    file.resize(before);
    return false;
}

QString LostLinesText(qint64 lost)
{
    return lost == 1 ? QStringLiteral("[1 Protokollzeile konnte nicht geschrieben werden]")
                     : QStringLiteral("[%1 Protokollzeilen konnten nicht geschrieben werden]").arg(lost);
}

} // namespace

ActivityLog::ActivityLog(const QString& logFileName)
    : m_logFileName(logFileName.isEmpty() ? DefaultLogFileName(DataFolder()) : logFileName)
{
}

QString ActivityLog::DefaultLogFileName(const QString& dataFolder)
{
    return dataFolder + ProductTitle() + QStringLiteral("-Protokoll.txt");
}

void ActivityLog::WriteLog(const QString& text)
{
    const QString stamp = DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ');
    QByteArray bytes = (stamp + EscapeControlCharacters(text)).toLocal8Bit() + LineEnd();
    // Lines lost earlier (a full disk, a file that could not be opened) are named before the next
    // line that gets through, so a gap in the log never goes unnoticed.
    if (m_lostLines > 0)
        bytes.prepend((stamp + LostLinesText(m_lostLines)).toLocal8Bit() + LineEnd());
    if (AppendWhole(m_logFileName, bytes))
        m_lostLines = 0;
    else
        ++m_lostLines;
}

void ActivityLog::WriteStarted(const QString& definitionFile)
{
    WriteLog(ProductTitle() + QStringLiteral(" gestartet und verwendet Einstellungen aus ") + definitionFile +
             QLatin1Char('.'));
}

void ActivityLog::WriteEnded()
{
    WriteLog(ProductTitle() + QStringLiteral(" beendet."));
}

} // namespace ladewart
