// A real FTPS server (Debian's vsftpd) on loopback for the encryption tests: a certificate
// authority and a server certificate made in a temporary folder, anonymous uploads into "/pub",
// and the data connection required to reuse the control connection's TLS session.
#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ladewart::test {

class VsftpdServer
{
    Q_DISABLE_COPY_MOVE(VsftpdServer)

public:
    enum class Tls
    {
        Explicit, // AUTH TLS on the FTP port
        Implicit  // TLS from the first byte
    };

    enum class Versions
    {
        Any,      // what Debian's vsftpd offers: TLS 1.2 and 1.3
        OnlyTls13 // nothing older than TLS 1.3
    };

    // The certificate the server shows.
    enum class Certificate
    {
        SignedByTestCa, // valid for localhost and 127.0.0.1, signed by the authority of caFile()
        SelfSigned,     // valid for localhost and 127.0.0.1, signed by itself
        Expired,        // signed by the authority, ended a day before it began
        ForAnotherName  // signed by the authority for ftp.example.org only
    };

    explicit VsftpdServer(Tls tls, Versions versions = Versions::Any);
    ~VsftpdServer();

    // Whether vsftpd can run here at all (installed, and started as root as it insists on).
    static bool available();

    // Before start().
    void setCertificate(Certificate certificate) { m_certificate = certificate; }

    // False, with errorText(), when the server did not come up in time.
    bool start();
    QString errorText() const { return m_error; }

    QString serverAddress() const;   // "127.0.0.1:port"
    QString caFile() const;          // the authority that signed the server's certificate
    QString certificateFile() const; // the server's certificate (PEM)
    // What openssl itself says of the server's certificate: the output of "openssl x509 -noout"
    // with these options after its first "=" ({"-fingerprint", "-sha256"}: "D2:F9:...";
    // {"-subject"}: "CN = localhost").
    QString opensslSays(const QStringList& options) const;
    // A validity date of it, as openssl prints it in ISO 8601 ("-startdate", "-enddate").
    QDateTime opensslDate(const QString& option) const;
    // "sha256//..." of the server's public key, and of another key it does not have.
    QString serverKeyPin() const;
    QString otherKeyPin() const;
    // Local path of a remote path such as "/pub/a.txt".
    QString localPath(const QString& remotePath) const;
    // Logins the server has accepted since it started.
    int logins() const;

    static QString user() { return QStringLiteral("anonymous"); }

private:
    bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
             QByteArray* output = nullptr);
    QString pinOf(const QString& keyFile);

    Tls m_tls;
    Versions m_versions;
    Certificate m_certificate = Certificate::SignedByTestCa;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_serverPin;
    QString m_otherPin;
    QString m_error;
};

} // namespace ladewart::test
