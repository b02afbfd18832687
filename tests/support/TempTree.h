// A real folder tree in a temporary directory, removed again when the fixture goes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace ladewart::test {

class TempTree
{
public:
    TempTree();
    ~TempTree();

    bool isValid() const { return m_dir.isValid(); }

    // The root folder with a trailing separator.
    QString root() const;

    // Absolute native path of a relative path ("sub/a.htm" may use "/" on every platform).
    QString path(const QString& relative) const;

    // Creates the file (and its folders) with the content; returns its absolute path.
    QString file(const QString& relative, const QByteArray& content = QByteArrayLiteral("x"));
    QString folder(const QString& relative);
    bool remove(const QString& relative);
    bool setModified(const QString& relative, const QDateTime& time);

    // A chain of folders below relative whose deepest one (holding the file "tief.htm") lies beyond
    // the system's path limit, built step by step from open folders. False when that failed.
    bool folderBeyondPathLimit(const QString& relative);
    // A file at the bottom of a chain of folders below relative whose deepest folder still lies within
    // the system's path limit, while the file's own path (its name is long) exceeds it. Its path, or
    // the empty text when that failed.
    QString fileBeyondPathLimit(const QString& relative);

    // The system's path of name (bytes that need not be valid UTF-8) in the folder relative, for an
    // entry made with the system's own calls; the fixture removes such entries too.
    QByteArray rawPath(const QString& relative, const QByteArray& name);

    // Moves a file's modification time forward by whole seconds, so a change is always visible.
    bool touch(const QString& relative, int seconds = 2);

private:
    // The file name at the bottom of levels folders of 200 characters each below relative.
    bool deepFile(const QString& relative, int levels, const QByteArray& name);

    QTemporaryDir m_dir;
    bool m_removeWithRm = false;
};

} // namespace ladewart::test
