/*
 * Presents the log file's lines as a list model, newest in row 0, reading only the bytes added
 * since the last refresh. m_readUpTo is the file offset already consumed; m_partialLine holds the
 * text after the last line break until the break arrives. A shrunken file resets the model, a long
 * one is read from TailBytes before its end, and the list keeps at most MaxLines lines.
 */
#include "app/LogLinesModel.h"

#include <QBrush>
#include <QColor>
#include <QFile>

#include <utility>

namespace ladewart {

LogLinesModel::LogLinesModel(QString logFileName, QObject* parent)
    : QAbstractListModel(parent), m_logFileName(std::move(logFileName))
{
}

bool LogLinesModel::isErrorLine(const QString& line)
{
    return line.contains(QStringLiteral("[FEHLER")) || line.contains(QStringLiteral("ABBRUCH"));
}

void LogLinesModel::refresh()
{
    // A missing file has the size 0.
    const qint64 size = QFile(m_logFileName).size();
    // A size below the consumed offset, including 0 for a deleted file, means the file was
    // replaced or cut.
    if (size < m_readUpTo) {
        // Deleted or begun anew: the lines shown are gone.
        beginResetModel();
        m_lines.clear();
        m_partialLine.clear();
        m_readUpTo = 0;
        endResetModel();
    }
    // A long log is shown from a line start near its end.
    if (m_readUpTo == 0 && size > TailBytes) {
        m_readUpTo = size - TailBytes;
        m_skipToLineStart = true;
    }
    if (size > m_readUpTo)
        readFrom(m_readUpTo, size);
}

void LogLinesModel::readFrom(qint64 offset, qint64 size)
{
    QFile file(m_logFileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return;
    const QByteArray appended = file.read(size - offset);
    m_readUpTo = offset + appended.size();
    QByteArray text = std::exchange(m_partialLine, QByteArray()) + appended;
    // Without a line break nothing is kept: the fragment is dropped and m_skipToLineStart stays
    // set for the next read.
    if (m_skipToLineStart) {
        const qsizetype lineStart = text.indexOf('\n') + 1;
        if (lineStart == 0)
            return;
        text.remove(0, lineStart);
        m_skipToLineStart = false;
    }
    const qsizetype lastBreak = text.lastIndexOf('\n');
    // The bytes after the last break wait for the next read: "a\nb\nc" adds "a" and "b" and keeps
    // "c".
    m_partialLine = text.mid(lastBreak + 1);
    if (lastBreak < 0)
        return;
    text.truncate(lastBreak);
    QStringList added;
    for (const QByteArray& line : text.split('\n'))
        added.append(QString::fromLocal8Bit(line.endsWith('\r') ? line.chopped(1) : line));
    // New lines go in at row 0 because rows run in reverse of m_lines.
    beginInsertRows(QModelIndex(), 0, int(added.size()) - 1);
    m_lines.append(added);
    endInsertRows();
    if (m_lines.size() > MaxLines) {
        const int dropped = int(m_lines.size()) - MaxLines;
        // The oldest lines, rows MaxLines onward, sit at the front of m_lines.
        beginRemoveRows(QModelIndex(), MaxLines, MaxLines + dropped - 1);
        m_lines.remove(0, dropped);
        endRemoveRows();
    }
}

int LogLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const QString& line = m_lines[m_lines.size() - 1 - index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return line;
    case Qt::BackgroundRole:
        return isErrorLine(line) ? QVariant(QBrush(QColor(0xfd, 0xe2, 0xe0))) : QVariant();
    case Qt::ForegroundRole:
        return isErrorLine(line) ? QVariant(QBrush(QColor(0x9b, 0x1c, 0x14))) : QVariant();
    default:
        return {};
    }
}

} // namespace ladewart
