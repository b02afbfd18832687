/*
 * Parses a fixed text table of poll intervals once into parallel lists of shown texts and seconds,
 * which the getters hand out by reference and IntervalSecondsAt indexes; the case choices are a
 * separate fixed list.
 */
#include "settings/ChoiceLists.h"

#include "util/TextHelpers.h"

#include <cmath>
#include <limits>

namespace ladewart {

namespace {

struct IntervalList
{
    QStringList texts;
    QList<int> seconds;
};

const IntervalList& TheIntervalList()
{
    // Filled on first use; C++ runs this static initialiser once, even with several threads.
    static const IntervalList list = [] {
        IntervalList filled;
        FillIntervalList(IntervalTable(), filled.texts, filled.seconds);
        return filled;
    }();
    return list;
}

int WholeSeconds(const QString& number)
{
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    const double whole = std::nearbyint(value); // the default rounding sends halves to even
    // A failed parse, NaN or a value beyond int gives 0, and NaN fails both comparisons. "2.5"
    // gives 2 and "3.5" gives 4.
    if (!ok || !(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()))
        return 0;
    return int(whole);
}

} // namespace

QString IntervalTable()
{
    return QStringLiteral("sofort:3|10 Sekunden:10|20 Sekunden:20|30 Sekunden:30|1 Minute:60|2 Minuten:120|"
                          "3 Minuten:180|5 Minuten:300|10 Minuten:600|15 Minuten:900|30 Minuten:1800|"
                          "1 Stunde:3600|2 Stunden:7200|3 Stunden:10800|5 Stunden:18000|10 Stunden:36000|"
                          "1 Tag:86400|2 Tage:172800|3 Tage:259200");
}

void FillIntervalList(const QString& table, QStringList& texts, QList<int>& seconds)
{
    const QStringList entries = table.split(QLatin1Char('|'));
    // seconds[i] lines up with the i-th appended text only when texts starts empty.
    seconds.resize(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        texts.append(NthField(entries[i], 1, QStringLiteral(":")));
        seconds[i] = WholeSeconds(NthField(entries[i], 2, QStringLiteral(":")));
    }
}

const QStringList& IntervalTexts()
{
    return TheIntervalList().texts;
}

const QList<int>& IntervalSeconds()
{
    return TheIntervalList().seconds;
}

int IntervalSecondsAt(int index)
{
    const QList<int>& seconds = IntervalSeconds();
    // The bounds run from 0 to the last index, 18 for this 19-entry table, with 0 as the fallback.
    return seconds.at(ClampOrDefault(index, 0, int(seconds.size()) - 1, 0));
}

const QStringList& CaseTexts()
{
    static const QStringList texts{QStringLiteral("Nein: Beibehalten"), QStringLiteral("JA, ALLES GROSS"),
                                   QStringLiteral("ja, alles klein")};
    return texts;
}

} // namespace ladewart
