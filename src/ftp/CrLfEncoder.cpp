/*
 * Turns bare LF into CRLF across chunked calls; m_lastWasCr carries a chunk-ending CR over, and
 * out must hold up to twice size bytes.
 */
#include "ftp/CrLfEncoder.h"

namespace ladewart {

qsizetype CrLfEncoder::encode(const char* in, qsizetype size, char* out)
{
    qsizetype written = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = in[i];
        if (c == '\n' && !m_lastWasCr)
            out[written++] = '\r';
        out[written++] = c;
        m_lastWasCr = c == '\r';
    }
    return written;
}

} // namespace ladewart
