// The two fixed choice lists of the settings: poll interval (with its seconds) and file-name case.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ladewart {

// Entries separated by "|", each the shown text, ":" and the interval in seconds.
QString IntervalTable();

// Appends the shown text of every table entry to texts and sizes seconds to one value per entry,
// the number after the first ":" rounded to a whole number (halves to even; no number gives 0).
void FillIntervalList(const QString& table, QStringList& texts, QList<int>& seconds);

// The interval list of IntervalTable(), filled once: 19 entries, "sofort" (3 s) to "3 Tage".
const QStringList& IntervalTexts();
// The seconds of each entry of IntervalTexts(), indexed like it.
const QList<int>& IntervalSeconds();
// The seconds of a selected entry; a selection out of range counts as the first entry.
int IntervalSecondsAt(int index);

// "Nein: Beibehalten", "JA, ALLES GROSS", "ja, alles klein": keep, upper or lower case.
const QStringList& CaseTexts();

} // namespace ladewart
