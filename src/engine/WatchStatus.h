// What the engine tells its front ends about monitoring: the status to show, and why it stopped.
#pragma once

#include <QObject>

namespace ladewart {

Q_NAMESPACE

enum class WatchStatus
{
    AccessingServer, // a transfer is talking to the server
    Active,
    Stopped
};
Q_ENUM_NS(WatchStatus)

enum class StopReason
{
    SwitchCleared,  // the switch was cleared from outside the engine: the user, a loaded file, the folder
                    // picker
    CannotActivate, // server name or local folder missing, or the folder does not exist
    FtpError        // an FTP error that is not ignored
};
Q_ENUM_NS(StopReason)

} // namespace ladewart
