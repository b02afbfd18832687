// Turns local line ends into the CR LF that an ASCII-mode FTP transfer carries, chunk by chunk.
#pragma once

#include <QtGlobal>

namespace ladewart {

// Every LF not already preceded by CR becomes CR LF; CR LF and a lone CR pass unchanged.
// Keeps the last byte across calls, so a CR LF split between two chunks is not doubled.
class CrLfEncoder
{
public:
    // Writes at most 2 * size bytes to out and returns how many it wrote.
    qsizetype encode(const char* in, qsizetype size, char* out);

private:
    bool m_lastWasCr = false;
};

} // namespace ladewart
