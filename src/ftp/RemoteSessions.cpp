// The one place that chooses the implementation behind RemoteSession: FTP and FTPS, for now.
#include "ftp/FtpConnection.h"

namespace ladewart {

std::unique_ptr<RemoteSession> newRemoteSession()
{
    return std::make_unique<FtpConnection>();
}

} // namespace ladewart
