// Date and time as the user's locale writes them: short date, long time (without a time zone).
#pragma once

#include <QDateTime>
#include <QString>

namespace ladewart {

QString LongTimeText(const QTime& time);
QString DateTimeText(const QDateTime& dateTime);

// The time of day now, as shown in status texts ("14:03:27").
QString CurrentTimeText();

// " [" + CurrentTimeText() + "]", the stamp that ends status bar texts.
QString StatusTimeStamp();

} // namespace ladewart
