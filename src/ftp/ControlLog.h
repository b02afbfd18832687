// The control connection of one transfer as libcurl's debug output shows it.
#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace ladewart {

// One command of a transfer and the server's final reply to it.
struct Exchange
{
    QByteArray command; // as sent; a password is left out
    QList<QByteArray> reply;

    int code() const { return reply.isEmpty() ? 0 : reply.first().left(3).toInt(); }
    bool accepted() const { return code() >= 100 && code() < 400; }
};

// Watches the control connection of one transfer: whether it got past the login, each command
// with the server's reply, and the key hash libcurl names when it checks a pin.
class ControlLog
{
public:
    // reusing: the transfer expects the connection of the one before, already logged in.
    explicit ControlLog(bool reusing) : m_greeted(reusing), m_reusing(reusing) {}

    // libcurl's debug function (CURLOPT_DEBUGFUNCTION), self the log.
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self);

    bool pastLogin() const { return m_pastLogin; }
    // The server greeted although the connection was to be reused: libcurl logged in again.
    bool loggedInAgain() const { return m_loggedInAgain; }
    QByteArray lastVerb() const { return m_lastVerb; }
    QString lastReply() const { return QString::fromUtf8(m_reply.join("\r\n")); }
    QString serverKey() const { return m_serverKey; }
    const QList<Exchange>& exchanges() const { return m_exchanges; }

private:
    // Lines may arrive in pieces; only whole lines count.
    void take(QByteArray& pending, const char* data, size_t size,
              void (ControlLog::*onLine)(const QByteArray&));
    void text(const QByteArray& text);
    static bool StartsWithCode(const QByteArray& line);
    void commandSent(const QByteArray& line);
    // A reply ends with a line of its three-digit code followed by a blank (or nothing).
    void replyLine(const QByteArray& line);

    QByteArray m_outPending;
    QByteArray m_inPending;
    QList<QByteArray> m_reply;
    QList<Exchange> m_exchanges;
    QByteArray m_lastVerb;
    QString m_serverKey;
    bool m_replyDone = true;
    bool m_greeted;
    bool m_reusing;
    bool m_commandSent = false;
    bool m_pastLogin = false;
    bool m_loggedInAgain = false;
};

} // namespace ladewart
