// The check an end-to-end test ends with: the server's folder holds exactly the files of the local
// folder, with the same content. Header-only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTest>

namespace ladewart::test {

// The files below folder, by their paths relative to it with "/", and their content.
inline QMap<QString, QByteArray> FilesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir top(folder);
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        files.insert(top.relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// Fails the running test where they differ; the caller sees it with QTest::currentTestFailed().
inline void ExpectSameTree(const QString& serverFolder, const QString& localFolder)
{
    const QMap<QString, QByteArray> server = FilesBelow(serverFolder);
    const QMap<QString, QByteArray> local = FilesBelow(localFolder);
    QCOMPARE(server.keys(), local.keys());
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        QVERIFY2(server.value(it.key()) == it.value(), qPrintable(it.key()));
}

} // namespace ladewart::test
