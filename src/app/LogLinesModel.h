// The activity log's lines for the log view, newest first. Each refresh reads only what was
// appended since the last one; a log that became shorter (deleted, started anew) is read again.
// Lines of errors and of a stop after an error come with a highlight.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QStringList>

namespace ladewart {

class LogLinesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogLinesModel)

public:
    // At most this much of the end of a long log is read when it is first shown, and at most this
    // many lines are kept.
    static constexpr qint64 TailBytes = 4 * 1024 * 1024;
    static constexpr int MaxLines = 50000;

    explicit LogLinesModel(QString logFileName, QObject* parent = nullptr);

    // "[FEHLER: …]" and "ABBRUCH WEGEN FTP-FEHLER …".
    static bool isErrorLine(const QString& line);

    // Takes in what the log file holds now.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void readFrom(qint64 offset, qint64 size);

    QString m_logFileName;
    QStringList m_lines; // oldest first; row 0 is the last one
    qint64 m_readUpTo = 0;
    QByteArray m_partialLine;       // the last line while its end is not written yet
    bool m_skipToLineStart = false; // reading began in the middle of a line
};

} // namespace ladewart
