/*
 * Reads libcurl's debug callback. Outgoing and incoming header data are cut into whole lines, and
 * each command becomes an exchange that takes the server's final reply. Info text is searched for
 * the pinned key hash. m_greeted marks the first reply line with a code; lines before it belong to
 * a proxy.
 */
#include "ftp/ControlLog.h"

#include <algorithm>

namespace ladewart {

int ControlLog::debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* log = static_cast<ControlLog*>(self);
    if (type == CURLINFO_HEADER_OUT)
        log->take(log->m_outPending, data, size, &ControlLog::commandSent);
    else if (type == CURLINFO_HEADER_IN)
        log->take(log->m_inPending, data, size, &ControlLog::replyLine);
    else if (type == CURLINFO_TEXT)
        log->text(QByteArray(data, qsizetype(size)));
    // libcurl expects 0 from a debug callback.
    return 0;
}

void ControlLog::take(QByteArray& pending, const char* data, size_t size,
                      void (ControlLog::*onLine)(const QByteArray&))
{
    pending.append(data, qsizetype(size));
    qsizetype end;
    // Example: "220 Hi\r" then "\n331 x": the first piece stays pending, the second completes "220
    // Hi" and leaves "331 x" pending.
    while ((end = pending.indexOf('\n')) >= 0) {
        QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        (this->*onLine)(line);
    }
}

void ControlLog::text(const QByteArray& text)
{
    static const QByteArray marker = "public key hash: ";
    const qsizetype at = text.indexOf(marker);
    // Keeps everything after the marker in that text, trimmed; a later match replaces it.
    if (at >= 0)
        m_serverKey = QString::fromLatin1(text.mid(at + marker.size()).trimmed());
}

bool ControlLog::StartsWithCode(const QByteArray& line)
{
    return line.size() >= 3 &&
           std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

void ControlLog::commandSent(const QByteArray& line)
{
    m_commandSent = true;
    // Before the server's greeting only a proxy hears us (the tunnel request): still connecting.
    if (!m_greeted)
        return;
    static const QList<QByteArray> loginVerbs{"USER", "PASS", "ACCT", "PWD",  "AUTH",
                                              "PBSZ", "PROT", "SYST", "FEAT", "OPTS"};
    // Without a blank, indexOf gives -1 and left takes the whole line as the verb.
    m_lastVerb = line.left(line.indexOf(' ')).toUpper();
    // For PASS only the verb is stored, so the password never reaches the exchanges.
    m_exchanges.append({m_lastVerb == "PASS" ? m_lastVerb : line, {}});
    // The first command outside the login verbs sets m_pastLogin, and it stays set.
    if (!loginVerbs.contains(m_lastVerb))
        m_pastLogin = true;
}

void ControlLog::replyLine(const QByteArray& line)
{
    // A proxy's answer to the tunnel request is no reply of the FTP server.
    if (!m_greeted && !StartsWithCode(line))
        return;
    // On a reused connection, a reply before any command can only be a fresh greeting.
    if (m_reusing && !m_commandSent)
        m_loggedInAgain = true;
    m_greeted = true;
    // A finished reply is cleared only when the next reply's first line arrives, so lastReply
    // stays readable until then.
    if (m_replyDone) {
        m_reply.clear();
        m_replyDone = false;
    }
    m_reply.append(line);
    const QByteArray code = m_reply.first().left(3);
    // Example: "230-Welcome" waits; "230 Done" ends the reply. A final 150 is stored, then
    // overwritten by the later 226.
    if (StartsWithCode(code) && line.startsWith(code) && (line.size() == 3 || line.at(3) == ' ')) {
        m_replyDone = true;
        // A preliminary reply (150 before the data) is followed by the final one.
        if (!m_exchanges.isEmpty())
            m_exchanges.last().reply = m_reply;
    }
}

} // namespace ladewart
