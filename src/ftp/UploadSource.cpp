/*
 * Hands an upload's local file to libcurl's read callback, either raw or, for text, with line ends
 * made CR LF by the encoder. Each delivered chunk adds to the sent count and, for text, to the LF
 * count that isWhole uses to judge the size the server reports.
 */
#include "ftp/UploadSource.h"

#include "util/PathHelpers.h"
#include "util/SystemErrorText.h"

#include <curl/curl.h>

#include <algorithm>

namespace ladewart {

TransportResult UploadSource::open()
{
    if (m_file.open(QIODevice::ReadOnly))
        return {};
    // A file the system cannot even look at (its path too long) is there all the same.
    const LocalFileState local = localFileState(m_file.fileName());
    // Only a file the system cannot look at gets the system's error text; otherwise, whether it
    // exists decides between denied and missing.
    if (local.presence != FilePresence::Unreadable)
        return transportFailure(m_file.exists() ? TransportError::LocalAccessDenied
                                                : TransportError::LocalFileMissing,
                                TransportStep::Put);
    TransportResult unreadable = transportFailure(TransportError::LocalAccessDenied, TransportStep::Put);
    unreadable.detail = SystemErrorText(local.error);
    return unreadable;
}

size_t UploadSource::read(char* buffer, size_t size, size_t count, void* self)
{
    return static_cast<UploadSource*>(self)->fill(buffer, qsizetype(size) * qsizetype(count));
}

size_t UploadSource::fill(char* buffer, qsizetype room)
{
    if (!m_text)
        return deliver(buffer, m_file.read(buffer, room));
    // An encoded chunk may exceed room, so its rest goes out first: 16 KiB of LFs encodes to 32
    // KiB, delivered over two calls.
    if (m_encodedAt == m_encoded.size()) {
        QByteArray raw(qMin<qsizetype>(room, 64 * 1024), Qt::Uninitialized);
        const qint64 got = m_file.read(raw.data(), raw.size());
        if (got < 0)
            return deliver(buffer, got);
        // Room for every byte to become two.
        m_encoded.resize(2 * got);
        m_encoded.resize(m_encoder.encode(raw.constData(), got, m_encoded.data()));
        m_encodedAt = 0;
    }
    const qsizetype n = qMin(room, m_encoded.size() - m_encodedAt);
    std::copy_n(m_encoded.constData() + m_encodedAt, n, buffer);
    m_encodedAt += n;
    return deliver(buffer, n);
}

size_t UploadSource::deliver(const char* buffer, qint64 got)
{
    if (got < 0) {
        m_failed = true;
        return CURL_READFUNC_ABORT;
    }
    m_sent += got;
    if (m_text)
        m_lineFeeds += std::count(buffer, buffer + got, '\n');
    return size_t(got);
}

} // namespace ladewart
