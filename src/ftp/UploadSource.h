// The local file of an upload as libcurl reads it.
#pragma once

#include "ftp/CrLfEncoder.h"
#include "transport/TransportResult.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>

namespace ladewart {

// The local file as libcurl reads it: as it is, or with line ends made CR LF for ASCII mode.
class UploadSource
{
public:
    UploadSource(const QString& path, bool text) : m_file(path), m_text(text) {}

    TransportResult open();

    bool failed() const { return m_failed; }
    qint64 sent() const { return m_sent; }

    // Whether a stored size is all that was sent: for text with CR LF or, as a server that turns
    // them into its own line ends stores it, with LF.
    bool isWhole(qint64 stored) const
    {
        return stored == m_sent || (m_text && stored == m_sent - m_lineFeeds);
    }

    // libcurl's read function (CURLOPT_READFUNCTION), self the source.
    static size_t read(char* buffer, size_t size, size_t count, void* self);

private:
    size_t fill(char* buffer, qsizetype room);
    size_t deliver(const char* buffer, qint64 got);

    QFile m_file;
    bool m_text;
    bool m_failed = false;
    qint64 m_sent = 0;
    qint64 m_lineFeeds = 0;
    CrLfEncoder m_encoder;
    QByteArray m_encoded;
    qsizetype m_encodedAt = 0;
};

} // namespace ladewart
