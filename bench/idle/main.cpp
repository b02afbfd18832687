// What monitoring costs while little happens, on 100,000 files in 1,000 folders: the CPU time of a due
// tick with nothing changed and of one with one changed file, the latter also with the transferred
// state kept (as with "Resume"), each against a whole scan of the same tree in the same run, and the
// resident memory the watcher holds per watched file.
#include "engine/FolderScanner.h"
#include "engine/TransferredStateFile.h"
#include "support/BenchTree.h"
#include "support/EngineRig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

#include <unistd.h>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int FolderCount = 1000;
constexpr int FilesPerFolder = 100;
constexpr int Repetitions = 9;

double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double CpuOf(Work&& work)
{
    const double start = CpuMilliseconds();
    work();
    return CpuMilliseconds() - start;
}

// New content and a time of its own: writes within one tick of the file system's clock would
// otherwise keep the old time, and the tick would find nothing changed.
bool Change(const QString& file, int round)
{
    if (!WriteFile(file, QByteArray::number(round)))
        return false;
    QFile changed(file);
    return changed.open(QIODevice::ReadWrite) &&
           changed.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + round),
                               QFileDevice::FileModificationTime);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    EngineRig rig;
    const QString root = rig.watchedRoot();
    out << "Baum: " << root << Qt::endl;
    if (!BuildBenchTree(root, FolderCount, FilesPerFolder)) {
        out << "Der Baum konnte nicht angelegt werden." << Qt::endl;
        return 1;
    }
    // A changed file of a type in neither list: the tick finds it, but sends nothing anywhere.
    const QString changing = root + QStringLiteral("ordner_0500/notiz.css");
    if (!WriteFile(changing, "0"))
        return 1;
    const qsizetype files = qsizetype(FolderCount) * FilesPerFolder + 1;

    const qint64 residentBefore = ResidentBytes();
    if (!rig.activate() || rig.cycle().PreviousSnapshot().size() != files) {
        out << "Der erste Scan ist misslungen." << Qt::endl;
        return 1;
    }
    rig.cycle().PollFileSystem();
    const qint64 residentAfter = ResidentBytes();

    std::vector<double> scanMs;
    std::vector<double> idleMs;
    std::vector<double> changeMs;
    FolderSnapshot snapshot;
    bool ok = true;
    int round = 0;
    for (int i = 0; i < Repetitions; ++i) {
        scanMs.push_back(CpuOf([&] { ok = scanFolderTree(snapshot, root, false, rig.pump).ok && ok; }));
        idleMs.push_back(CpuOf([&] { rig.cycle().PollFileSystem(); }));
        ok = Change(changing, ++round) && ok;
        changeMs.push_back(CpuOf([&] { rig.cycle().PollFileSystem(); }));
    }

    // With the state kept, a tick that changed something appends the change to the state's journal;
    // the first one writes the whole state.
    const QString stateFile = rig.tree.path(QStringLiteral("zustand/bench.zustand"));
    const QString journal = TransferredStateFile::journalFileFor(stateFile);
    rig.cycle().setStateFile(stateFile);
    ok = Change(changing, ++round) && ok;
    rig.cycle().PollFileSystem();
    const qint64 journalBefore = QFileInfo(journal).size();
    std::vector<double> keptMs;
    for (int i = 0; i < Repetitions; ++i) {
        // A scan in between, as above, so that both kinds of tick meet the same caches.
        scanMs.push_back(CpuOf([&] { ok = scanFolderTree(snapshot, root, false, rig.pump).ok && ok; }));
        ok = Change(changing, ++round) && ok;
        keptMs.push_back(CpuOf([&] { rig.cycle().PollFileSystem(); }));
    }
    const qint64 baseBytes = QFileInfo(stateFile).size();
    const double lineBytes = double(QFileInfo(journal).size() - journalBefore) / Repetitions;
    // Ticks until the journal is folded into a new base, that fold included: the mean of a whole round.
    double roundMs = 0;
    int roundTicks = 0;
    for (qint64 last = QFileInfo(journal).size(); ok; ++roundTicks) {
        ok = Change(changing, ++round) && roundTicks < 100000;
        roundMs += CpuOf([&] { rig.cycle().PollFileSystem(); });
        const qint64 now = QFileInfo(journal).size();
        if (now < last) {
            ++roundTicks;
            break;
        }
        last = now;
    }
    snapshot.clear();
    if (!ok || rig.cycle().PreviousSnapshot().size() != files || !rig.ui.statusBarTexts.isEmpty() ||
        lineBytes <= 0) {
        out << "Fehler: ein Scan misslang, der Zyklus meldete etwas oder der Stand wurde nicht geschrieben."
            << Qt::endl;
        return 1;
    }

    const double scan = Median(scanMs);
    const double idle = Median(idleMs) / scan;
    const double change = Median(changeMs) / scan;
    const double perFile = double(residentAfter - residentBefore) / double(files);
    out << "Dateien: " << files << ", Ordner: " << FolderCount + 1 << ", Wiederholungen: " << Repetitions
        << Qt::endl
        << Qt::fixed << qSetRealNumberPrecision(2);
    out << "  ganzer Scan (CPU, Median):       " << scan << " ms" << Qt::endl;
    out << "  Takt ohne Aenderung / Scan:       " << idle * 100 << " % (Ziel <= 1 %) "
        << (idle <= 0.01 ? "erreicht" : "VERFEHLT") << Qt::endl;
    out << "  Takt mit einer Aenderung / Scan:  " << change * 100 << " % (Ziel <= 5 %) "
        << (change <= 0.05 ? "erreicht" : "VERFEHLT") << Qt::endl;
    const double kept = Median(keptMs) / scan;
    out << "  ... mit Zustandsdatei / Scan:     " << kept * 100 << " % (Ziel <= 5 %) "
        << (kept <= 0.05 ? "erreicht" : "VERFEHLT") << Qt::endl;
    out << "  ... Mittel ueber " << roundTicks
        << " Takte bis zum Zusammenfassen, dieses eingeschlossen: " << roundMs / roundTicks / scan * 100
        << " %" << Qt::endl;
    out << qSetRealNumberPrecision(0) << "  Zustand: Basis " << baseBytes / 1024 << " KiB, Journal je Takt "
        << lineBytes / 1024 << " KiB" << Qt::endl;
    out << "  Speicher je ueberwachter Datei:   " << perFile << " Byte (Ziel <= 200) "
        << (perFile <= 200 ? "erreicht" : "VERFEHLT") << Qt::endl;
    return 0;
}
