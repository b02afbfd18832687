// The safe-upload policy: a file is stored under a temporary name, its size checked, and renamed
// over the target when whole; a server that refuses to rename over a file gets a deletion first,
// one that renames nothing gets the file under its own name.
#pragma once

#include "ftp/FtpSessionState.h"

namespace ladewart {

// Stores the request's file in its folder, entering or making the folder first.
TransportResult UploadSafely(FtpSessionState& s, const UploadRequest& request);

} // namespace ladewart
