#include "log/ActivityLog.h"

#include "util/AppLocations.h"
#include "util/PathHelpers.h"
#include "util/ProductInfo.h"
#include "util/SafeFiles.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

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
    AppendToLogFile(DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') +
                        EscapeControlCharacters(text),
                    m_logFileName, false);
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

void ActivityLog::AppendToLogFile(const QString& line, const QString& fileName, bool suppress)
{
    if (!fileName.isEmpty())
        m_rememberedPath = fileName.contains(NativeSeparator()) ? fileName : AppFolder() + fileName;
    if (m_rememberedPath.isEmpty())
        m_rememberedPath = AppFolder() + QStringLiteral("Application.log");
    if (suppress)
        return;
    QFile file(m_rememberedPath);
    // Made for its owner only; a FIFO or a device named as the log never holds the program.
    if (!openWithoutWaiting(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                            FileKind::Any))
        return;
    const QByteArray bytes = line.toLocal8Bit() + LineEnd();
    const qint64 before = file.size();
    // Whole or not at all: on a full disk a cut line would run on into the next one.
    if (file.write(bytes) != bytes.size())
        file.resize(before);
}

} // namespace ladewart
