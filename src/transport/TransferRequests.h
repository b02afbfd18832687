// What the engine asks of a remote session: a file to store, a file to remove.
#pragma once

#include <QString>

namespace ladewart {

struct UploadRequest
{
    QString localPath;
    QString remoteFolder; // empty: the login folder
    QString remoteName;
    bool binary = true;
    bool viaTemporaryName = false; // stored under a temporary name, renamed over the target when whole
    // With createFolders, a remoteFolder that cannot be entered is made one level at a time from
    // the root (absolute) or the login folder (relative); a file in the way of a level is deleted.
    bool createFolders = false;
    // The remote folder the user set: it and the folders above it are made only when this
    // connection has been in it before (it was deleted meanwhile), so that a typo stays an error.
    QString configuredFolder;
};

struct DeletionRequest
{
    QString remoteFolder; // empty: the login folder
    QString remoteName;
};

} // namespace ladewart
