// Test checks on scans: two snapshots alike in files, times and folders. Header-only, for tests that
// link the engine.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QTest>

namespace ladewart::test {

// Fails the running test where they differ; the caller sees it with QTest::currentTestFailed().
inline void ExpectSameSnapshot(const FolderSnapshot& actual, const FolderSnapshot& expected)
{
    QCOMPARE(actual.FilePaths, expected.FilePaths);
    QCOMPARE(actual.FileTimes, expected.FileTimes);
    QCOMPARE(actual.Folders.size(), expected.Folders.size());
    for (qsizetype i = 0; i < expected.Folders.size(); ++i) {
        QCOMPARE(actual.Folders.at(i).path, expected.Folders.at(i).path);
        QCOMPARE(actual.Folders.at(i).firstFile, expected.Folders.at(i).firstFile);
        QCOMPARE(actual.Folders.at(i).fileCount, expected.Folders.at(i).fileCount);
    }
}

} // namespace ladewart::test
