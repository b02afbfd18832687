#include "util/TimeText.h"

#include <QLocale>
#include <QRegularExpression>

namespace ladewart {

namespace {

// The locale's long time format carries a time-zone field here; the log and status texts do not.
QString LongTimeFormat()
{
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
        return f.trimmed();
    }();
    return format;
}

} // namespace

QString LongTimeText(const QTime& time)
{
    return QLocale::system().toString(time, LongTimeFormat());
}

QString DateTimeText(const QDateTime& dateTime)
{
    // The C locale's short date ("13 Dec 2026") holds blanks; a log line reads better with ISO dates there.
    const QLocale locale = QLocale::system();
    const QString date = locale.language() == QLocale::C
                             ? dateTime.date().toString(Qt::ISODate)
                             : locale.toString(dateTime.date(), QLocale::ShortFormat);
    return date + QLatin1Char(' ') + LongTimeText(dateTime.time());
}

QString CurrentTimeText()
{
    return LongTimeText(QTime::currentTime());
}

QString StatusTimeStamp()
{
    return QStringLiteral(" [") + CurrentTimeText() + QLatin1Char(']');
}

} // namespace ladewart
