// What an operation on the server ended with: the kind of failure, the step it failed in and the
// server's last reply, rendered into the one error text the log and the message box show. The kinds
// belong to every transport; one table gives each its number, texts and how it is handled.
#pragma once

#include <QDateTime>
#include <QString>

namespace ladewart {

enum class TransportError
{
    None,
    LocalFileMissing,
    LocalAccessDenied,
    LocalReadFault,
    InvalidInput, // a name, folder, user or password that would break an FTP command
    Timeout,
    Refused, // the server said no; its reply tells why
    Internal,
    InvalidServer, // the server setting is no host[:port]
    NameNotResolved,
    CannotConnect,
    ConnectionAborted,
    Cancelled,          // stopped by cancel(), at the program's end
    TlsUnavailable,     // encryption wanted, but the server offers none (nothing secret was sent)
    CertificateRefused, // the server's certificate or key is not trusted
    StoredIncomplete    // the server acknowledged a store but holds less than was sent
};

enum class TransportStep
{
    Open,
    Connect,
    Folder,
    Put,
    Delete
};

// Why the certificate check refused a server, from the TLS library's verification.
enum class CertificateProblem
{
    None,
    SelfSigned,    // signed by itself: nobody vouches for it
    UnknownIssuer, // signed by an authority this computer does not know
    Expired,
    NotYetValid,
    WrongName,  // made out for another name than the server's
    KeyChanged, // the server shows another key than the one trusted
    Other
};

// The certificate a refused server showed, for a person to compare with what its hoster publishes.
struct ServerCertificate
{
    QString fingerprint; // SHA-256 of the certificate, "D2:F9:...", as openssl x509 -fingerprint prints it
    QString subject;     // as the TLS library writes the names: "CN = ftp.example.de, O = ..."
    QString issuer;
    QDateTime validFrom; // invalid when not known
    QDateTime validUntil;
    CertificateProblem problem = CertificateProblem::None;
};

struct TransportResult
{
    TransportError error = TransportError::None;
    TransportStep step = TransportStep::Open;
    QString lastReply;             // the server's last reply, for Refused, with the password masked
    QString detail;                // why a certificate was refused, and the server key's fingerprint
    QString serverKey;             // "sha256//..." of the key a refused server showed, for trusting it
    ServerCertificate certificate; // the certificate a refused server showed, and why it was refused
    QString note;                  // a remark on a success (a deletion of a file that was gone already)

    explicit operator bool() const { return error == TransportError::None; }

    // The number users know from the Windows internet library (system numbers for local files).
    [[nodiscard]] int errorNumber() const;

    // operation + " error code: " + number + " Message: " + message, for Refused CR LF + the reply,
    // with a detail on a line of its own.
    [[nodiscard]] QString errorText() const;

    // What happened and what the user can do, in plain German, to lead the message of an error.
    [[nodiscard]] QString leadSentence() const;

    // The server could not be reached at all, so later jobs of the same cycle need not try again.
    [[nodiscard]] bool serverUnreachable() const;

    // A failure that a connection held from before may have caused (the server dropped it while
    // idle): the operation is tried once more on a new one.
    [[nodiscard]] bool retriedOnNewConnection() const;
};

[[nodiscard]] TransportResult transportFailure(TransportError error, TransportStep step,
                                               const QString& lastReply = {});

// The error text for a number and an operation name; for 12003 CR LF and the reply follow.
QString transportErrorText(int errorNumber, const QString& operation, const QString& lastReply = {});

} // namespace ladewart
