// The tree the engine benchmarks work on: folders "ordner_NNNN" side by side below root (which ends
// with the separator), each holding empty files "seite_NNN.htm". Header-only, for the benchmarks.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace ladewart::test {

inline bool BuildBenchTree(const QString& root, int folderCount, int filesPerFolder)
{
    for (int f = 0; f < folderCount; ++f) {
        const QString folder = root + QStringLiteral("ordner_%1/").arg(f, 4, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(folder + QStringLiteral("seite_%1.htm").arg(i, 3, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

} // namespace ladewart::test
