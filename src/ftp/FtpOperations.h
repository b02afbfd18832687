// One self-contained FTP session per file: connect, log in, change folder, store or delete, close.
// No curl header leaks out of this layer.
#pragma once

#include <QString>

namespace ladewart {

struct FtpTimeouts
{
    int connectSeconds = 60; // connect and login, as the system library's default
    int stallSeconds = 60;   // no byte moving for this long ends a transfer or a wait for a reply
};

// server may be "host", "host:port" or "[v6-literal]:port". remoteFolder empty: the login folder.
// Returns 0 and outText "OK" on success, -1 and the error text on failure.
int ZQFTPSingleFileUpload(const QString& server, const QString& user, const QString& password, bool active,
                          bool binary, const QString& localPath, const QString& remoteFolder,
                          const QString& remoteName, QString& outText, const FtpTimeouts& timeouts = {});

int ZQFTPSingleFileDelete(const QString& server, const QString& user, const QString& password, bool active,
                          const QString& remoteFolder, const QString& remoteName, QString& outText,
                          const FtpTimeouts& timeouts = {});

// operation + " error code: " + number + " Message: " + message; for 12003 CR LF + the server's last reply.
QString WinInetErrorText(int errorNumber, const QString& operation, const QString& lastResponse = {});

} // namespace ladewart
