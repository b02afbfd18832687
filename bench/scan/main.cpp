// Times scanFolderTree against `find -printf` on the same warm tree of 100,000 files.
#include "engine/FolderScanner.h"
#include "util/EventPump.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace ladewart;

namespace {

// Builds a tree of 10 group folders, each holding 100 files and 99 subfolders of 100 files, or
// reuses one a previous run left complete. It then times the program's scan and an external find
// over that tree with the same Measure routine, which runs its work once untimed and then
// Repetitions times. The scan must succeed in every run and hold exactly 100,000 entries, and find
// must exit with 0 in every run; otherwise only the failure line is printed and the exit code is
// 1.
constexpr int GroupCount = 10;
constexpr int FoldersPerGroup = 99; // 10 groups + 990 folders below them = 1,000 folders
constexpr int FilesPerFolder = 100;
constexpr int Repetitions = 7;

// Creates the folder with any missing parents, then 100 files named seite_000.htm to
// seite_099.htm; opening write-only leaves each file empty, and each QFile closes when it goes out
// of scope.
bool MakeFiles(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < FilesPerFolder; ++i) {
        QFile file(folder + QStringLiteral("/seite_%1.htm").arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// Builds the tree unless a previous run left it complete.
bool BuildTree(const QString& root)
{
    const auto groupPath = [&](int g) { return root + QStringLiteral("/gruppe_%1").arg(g); };
    const auto folderPath = [&](int g, int f) { return groupPath(g) + QStringLiteral("/ordner_%1").arg(f); };
    // The last file of the last folder (gruppe_9/ordner_98/seite_099.htm) exists only if the build
    // loop below ran to its end, so it stands for the whole tree.
    if (QFile::exists(folderPath(GroupCount - 1, FoldersPerGroup - 1) + QStringLiteral("/seite_099.htm")))
        return true;
    for (int g = 0; g < GroupCount; ++g) {
        if (!MakeFiles(groupPath(g)))
            return false;
        for (int f = 0; f < FoldersPerGroup; ++f) {
            if (!MakeFiles(folderPath(g, f)))
                return false;
        }
    }
    return true;
}

struct Timing
{
    double best;
    double median;
};

// With Repetitions at 7, the sorted list has 7 entries, so the median is ms[3], the fourth fastest
// run.
Timing Measure(const std::function<void()>& run)
{
    run(); // warms the caches once more before the timed runs
    std::vector<double> ms;
    for (int i = 0; i < Repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir temporary;
    // An argument names a lasting tree that later runs reuse; without one, the tree lives in a
    // temporary folder that is deleted when main returns.
    const QString root = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    out << "Baum: " << root << Qt::endl;
    if (!BuildTree(root)) {
        out << "Der Baum konnte nicht angelegt werden." << Qt::endl;
        return 1;
    }

    // The pump the program itself uses, so its cost of once per folder is part of the figure.
    QtEventPump pump;
    FolderSnapshot snapshot;
    bool scanOk = true;
    // Each run's result is and-ed into scanOk, so a single failing run among the eight makes it
    // false.
    const Timing ours = Measure([&] { scanOk = scanFolderTree(snapshot, root, false, pump).ok && scanOk; });

    int findExit = 0;
    const Timing find = Measure([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        // %T@ makes find read each file's modification time, as the scan does; output goes to the
        // null device, so writing it costs little.
        process.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"),
                                               QStringLiteral("-printf"), QStringLiteral("%T@ %p\n")});
        process.waitForFinished(-1);
        // Exit codes are or-ed together, so a nonzero exit in any run stays visible.
        findExit |= process.exitCode();
    });

    // 10 × (99 + 1) × 100 = 100,000, since each group's own files count as one more folder.
    const qsizetype expected = qsizetype(GroupCount) * (FoldersPerGroup + 1) * FilesPerFolder;
    if (!scanOk || snapshot.size() != expected || findExit != 0) {
        out << "Fehler: Scan ok=" << scanOk << ", Dateien " << snapshot.size() << " von " << expected
            << ", find exit " << findExit << Qt::endl;
        return 1;
    }

    out << "Dateien: " << snapshot.size() << ", Ordner: " << GroupCount * (FoldersPerGroup + 1)
        << ", Wiederholungen: " << Repetitions << Qt::endl;
    out << Qt::fixed << qSetRealNumberPrecision(1);
    out << "scanFolderTree: bester " << ours.best << " ms, Median " << ours.median << " ms" << Qt::endl;
    out << "find -printf:      bester " << find.best << " ms, Median " << find.median << " ms" << Qt::endl;
    out << qSetRealNumberPrecision(2);
    out << "Verhaeltnis unser/find: bester " << ours.best / find.best << ", Median "
        << ours.median / find.median << " (Ziel <= 1.5)" << Qt::endl;
    return 0;
}
