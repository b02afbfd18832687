// What one FTP connection holds between operations and the steps every operation is made of:
// running a transfer, changing folders, reconnecting once, probing a refused server's key.
#pragma once

#include "ftp/ControlLog.h"
#include "ftp/CurlHandles.h"
#include "ftp/FtpConnection.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace ladewart {

class UploadSource;

// What one libcurl transfer on the kept handle does besides connecting.
struct Transfer
{
    explicit Transfer(TransportStep failedStep, QStringList commands = {})
        : step(failedStep), quote(std::move(commands))
    {
    }

    TransportStep step;    // the step a failure after the login is reported as
    QStringList quote;     // commands before the transfer
    QStringList preQuote;  // commands right before STOR
    QStringList postQuote; // commands after a successful STOR
    QString name;          // the file stored; empty for commands only
    UploadSource* source = nullptr;
    QByteArray* listing = nullptr; // set: list the names of the current folder into it
    bool cleanup = false;          // runs after a cancel, briefly, and may not be cancelled
    bool placed = false;           // relies on the folder the connection is in
};

// A command the server may refuse without ending the transfer; its reply is looked at afterwards.
QString Lenient(const QString& command);

// A deletion of a file that is not on the server: done.
TransportResult GoneAlready();

struct FtpSessionState
{
    MultiHandle multi; // holds the one connection between transfers; outlives the easy handle
    EasyHandle easy;
    curl_socket_t controlSocket = CURL_SOCKET_BAD; // of the connection held
    RemoteEndpoint endpoint;
    std::function<void()> pump;
    bool connected = false; // a logged-in control connection is held
    // Where it is, as asked for ("" the login folder); none when that is not known for certain.
    std::optional<QString> folder = QString();
    QString entryPath;      // the login folder as the server named it
    bool asciiType = false; // TYPE A was sent last, behind libcurl's back
    // What the server is like, kept until the endpoint changes.
    std::optional<bool> offersSize;  // known once the server answered FEAT
    bool deleteBeforeRename = false; // the server refuses to rename over an existing file
    bool renameRefused = false;      // the server renames nothing, so files go under their names
    bool onlyTls13 = false;          // the server refused a handshake that offered at most TLS 1.2
    bool cancelled = false;
    bool inCleanup = false;
    ControlLog* running = nullptr;              // the transfer in progress
    QElapsedTimer sincePump;                    // since the running transfer began or last let events in
    std::optional<TransportResult> unreachable; // the cycle's other jobs fail with this at once
    QString unentered;                          // the level the last enterFolder could not enter
    QSet<QString> visited;                      // folders entered since the endpoint was set
    bool lastReused = false;                    // the last failed transfer ran on a connection held before
    bool dataConnectionFailed = false; // a transfer of the running operation lost its data connection
    QByteArray lastVerb;               // the last command of the last transfer
    QList<Exchange> exchanges;         // the commands of the last transfer with their replies

    // libcurl's progress function (CURLOPT_XFERINFOFUNCTION), self the state: lets events in and
    // ends a cancelled transfer.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    // A plain connection whose server has closed it, or said something unasked (421 before it
    // closes), shows as readable; libcurl would log in again behind our back, in the login folder.
    bool stillOpen() const;

    // Closes the connection for real: libcurl would keep one in an unknown state after a failure,
    // in whatever folder, and hand it to a later transfer.
    void dropConnection();

    // The endpoint changed: what was learnt of the server no longer holds.
    void forgetServer();

    // The folder changes from where the connection is to target; none when that cannot be known.
    std::optional<QStringList> route(const QString& target) const;

    // A transfer in the folder the connection is in.
    Transfer here(TransportStep step, QStringList commands = {}) const;

    // The server's answer to a command of the last transfer; none when it was not sent.
    Exchange answerTo(const QString& command) const;

    bool accepted(const QString& command) const;

    // A server reply as it may be shown: some servers repeat the password they were given.
    QString shown(QString reply) const;

    // The refusal of the last command of the last transfer.
    TransportResult refusal(TransportStep step) const;

    // What the server offers, from its answer to FEAT: one feature a line after the first.
    void learnFeatures();

    // Runs one command in the folder the connection is in; whether the server did it.
    bool done(TransportStep step, const QString& command);

    TransportResult run(const Transfer& transfer);
    TransportResult changeTo(const QString& target, bool& entered);
    TransportResult enterFolder(const QString& target, bool makeFolders, const QString& configured);
    // Nothing once in target; else the deletion's outcome.
    std::optional<TransportResult> enterForDeletion(const QString& target);
    TransportResult walkTo(const QString& target, bool makeFolders, const QString& configured);
    bool wasIn(const QString& configured) const;
    TransportResult runWithOneReconnect(const std::function<TransportResult()>& attempt);
    TransportResult probeServerKey(TransportResult refused);
    bool listed(const QString& name);
};

} // namespace ladewart
