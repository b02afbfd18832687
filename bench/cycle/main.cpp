// Times a poll cycle over 100,000 unchanged files against the bare scan of the same tree,
// measured alternately in the same run.
#include "engine/FolderScanner.h"
#include "support/BenchTree.h"
#include "support/EngineRig.h"
#include "util/EventPump.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int FolderCount = 1000;
constexpr int FilesPerFolder = 100;
constexpr int Repetitions = 7;

double Milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Scan and cycle take turns, so both see the same state of the caches and the machine.
// False when a scan failed, a file was missed or the cycle found something to transfer.
bool Compare(EngineRig& rig, const QString& title, QTextStream& out)
{
    const qsizetype expected = qsizetype(FolderCount) * FilesPerFolder;
    FolderSnapshot snapshot;
    bool scansOk = true;
    std::vector<double> scanMs;
    std::vector<double> cycleMs;
    for (int i = 0; i < Repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        scansOk = scanFolderTree(snapshot, rig.watchedRoot(), false, rig.pump).ok && scansOk;
        scanMs.push_back(Milliseconds(timer));
        timer.restart();
        rig.cycle().PollFileSystem();
        cycleMs.push_back(Milliseconds(timer));
    }
    if (!scansOk || snapshot.size() != expected || rig.cycle().PreviousSnapshot().size() != expected ||
        !rig.ui.statusBarTexts.isEmpty()) {
        out << "Fehler: Scan ok=" << scansOk << ", Dateien " << snapshot.size() << " von " << expected
            << ", Statuszeilen " << rig.ui.statusBarTexts.size() << Qt::endl;
        return false;
    }
    out << title << Qt::endl << Qt::fixed << qSetRealNumberPrecision(1);
    out << "  Scan allein: bester " << Best(scanMs) << " ms, Median " << Median(scanMs) << " ms" << Qt::endl;
    out << "  Pollzyklus:  bester " << Best(cycleMs) << " ms, Median " << Median(cycleMs) << " ms"
        << Qt::endl;
    out << qSetRealNumberPrecision(2);
    out << "  Verhaeltnis Zyklus/Scan: bester " << Best(cycleMs) / Best(scanMs) << ", Median "
        << Median(cycleMs) / Median(scanMs) << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    EngineRig rig;
    // Every cycle scans the whole tree, as where no change notifications are had.
    rig.cycle().setUseChangeNotifications(false);
    const QString root = rig.watchedRoot();
    out << "Baum: " << root << Qt::endl;
    if (!BuildBenchTree(root, FolderCount, FilesPerFolder)) {
        out << "Der Baum konnte nicht angelegt werden." << Qt::endl;
        return 1;
    }
    if (!rig.cycle().Prime()) {
        out << "Der erste Scan ist misslungen." << Qt::endl;
        return 1;
    }

    out << "Dateien: " << FolderCount * FilesPerFolder << ", Ordner: " << FolderCount
        << ", Wiederholungen: " << Repetitions << Qt::endl;
    // The engine's own work: the pump only counts.
    if (!Compare(rig, QStringLiteral("Ohne Ereignisverarbeitung:"), out))
        return 1;
    // What the programs really pay: the cycle lets events run through Qt's pump, as the window and
    // the watcher do (target: at most 1.3).
    QtEventPump qtPump;
    rig.pump.onProcessEvents = [&qtPump] { qtPump.processEvents(); };
    if (!Compare(rig, QStringLiteral("Mit Qt-Ereignisverarbeitung (Ziel <= 1.3):"), out))
        return 1;
    return 0;
}
