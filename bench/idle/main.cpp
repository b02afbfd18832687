// What monitoring costs while little happens, on 100,000 files in 1,000 folders: the CPU time of a due
// tick with nothing changed and of one with one changed file, each against a whole scan of the same
// tree in the same run, and the resident memory the watcher holds per watched file.
#include "engine/FolderScanner.h"
#include "engine/TransferredState.h"
#include "support/BenchTree.h"
#include "support/EngineRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    for (int i = 0; i < Repetitions; ++i) {
        scanMs.push_back(CpuOf([&] { ok = ScanDirExtSpecial(snapshot, root, false, rig.pump).ok && ok; }));
        idleMs.push_back(CpuOf([&] { rig.cycle().PollFileSystem(); }));
        ok = WriteFile(changing, QByteArray::number(i)) && ok;
        changeMs.push_back(CpuOf([&] { rig.cycle().PollFileSystem(); }));
    }
    snapshot.clear();
    if (!ok || rig.cycle().PreviousSnapshot().size() != files || !rig.ui.statusBarTexts.isEmpty()) {
        out << "Fehler: ein Scan misslang oder der Zyklus meldete etwas." << Qt::endl;
        return 1;
    }

    // A tick that changed something also writes the transferred state (when a state file is set).
    TransferredState state{root, false, rig.cycle().PreviousSnapshot(), {}};
    const QString stateFile = rig.tree.path(QStringLiteral("zustand/bench.zustand"));
    std::vector<double> saveMs;
    saveMs.reserve(3);
    for (int i = 0; i < 3; ++i)
        saveMs.push_back(CpuOf([&] { ok = SaveTransferredState(stateFile, state) && ok; }));
    if (!ok) {
        out << "Fehler: der Stand konnte nicht geschrieben werden." << Qt::endl;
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
    out << "  dazu Stand schreiben / Scan:      " << Median(saveMs) / scan * 100
        << " % (nur nach einer Aenderung, mit Zustandsdatei)" << Qt::endl;
    out << qSetRealNumberPrecision(0);
    out << "  Speicher je ueberwachter Datei:   " << perFile << " Byte (Ziel <= 200) "
        << (perFile <= 200 ? "erreicht" : "VERFEHLT") << Qt::endl;
    return 0;
}
