// Finding paths between two scans: the expected position first, a hash when the guess fails.
#include "engine/SnapshotIndex.h"

#include <QTest>

using namespace ladewart;

class TestSnapshotIndex : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
};

void TestSnapshotIndex::find_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("asked"); // asked in this order, each expected at its own position
    QTest::addColumn<QList<qsizetype>>("found");

    const QStringList abcd{"/w/a", "/w/b", "/w/c", "/w/d"};
    // The scan and the questions match exactly, so each guess at its own position hits and every
    // result equals its index.
    QTest::newRow("same order") << abcd << abcd << QList<qsizetype>{0, 1, 2, 3};
    // The new path at position 0 is in no position (-1). Each later path sits one place before its
    // guess, so the guess misses and the path is still found.
    QTest::newRow("one added in front")
        << abcd << QStringList{"/w/neu", "/w/a", "/w/b", "/w/c", "/w/d"} << QList<qsizetype>{-1, 0, 1, 2, 3};
    QTest::newRow("one gone in the middle")
        << abcd << QStringList{"/w/a", "/w/c", "/w/d"} << QList<qsizetype>{0, 2, 3};
    QTest::newRow("reversed") << abcd << QStringList{"/w/d", "/w/c", "/w/b", "/w/a"}
                              << QList<qsizetype>{3, 2, 1, 0};
    QTest::newRow("letter case counts") << abcd << QStringList{"/w/A", "/w/b"} << QList<qsizetype>{-1, 1};
    // Position 2 lies past the one-entry scan, yet /w/a is found at 0 again: an out-of-range guess
    // falls back, and one path may be found twice.
    QTest::newRow("more asked than listed")
        << QStringList{"/w/a"} << QStringList{"/w/a", "/w/b", "/w/a"} << QList<qsizetype>{0, -1, 0};
    QTest::newRow("empty scan") << QStringList{} << QStringList{"/w/a"} << QList<qsizetype>{-1};
}

void TestSnapshotIndex::find()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, asked);
    QFETCH(QList<qsizetype>, found);
    SnapshotIndex index(paths);
    QList<qsizetype> result;
    // Each asked path passes its own index in asked as its expected position.
    for (qsizetype i = 0; i < asked.size(); ++i)
        result.append(index.find(asked.at(i), i));
    QCOMPARE(result, found);
}

QTEST_GUILESS_MAIN(TestSnapshotIndex)
#include "test_snapshot_index.moc"
