// One connection to the server, held for one poll cycle: it logs in on the first operation and
// serves every upload and deletion of the cycle until close(). The engine sees only this; the
// protocol lives behind it.
#pragma once

#include "transport/RemoteEndpoint.h"
#include "transport/TransferRequests.h"
#include "transport/TransportResult.h"

#include <functional>
#include <memory>

namespace ladewart {

class RemoteSession
{
    Q_DISABLE_COPY_MOVE(RemoteSession)

public:
    RemoteSession() = default;
    virtual ~RemoteSession() = default;

    // A different endpoint than the one connected to ends the connection held.
    virtual void setEndpoint(const RemoteEndpoint& endpoint) = 0;

    // Run while an operation waits or transfers, at least once a second, so a window stays alive.
    virtual void setEventPump(std::function<void()> pump) = 0;

    // Connects and logs in, nothing more: whether the server can be reached and trusted.
    [[nodiscard]] virtual TransportResult logIn() = 0;

    // Stores a file; with viaTemporaryName under a temporary name first, renamed when whole.
    [[nodiscard]] virtual TransportResult upload(const UploadRequest& request) = 0;
    [[nodiscard]] virtual TransportResult remove(const DeletionRequest& request) = 0;

    // Ends a running operation within about a second; every later one fails at once until close().
    virtual void cancel() = 0;

    // Says goodbye to the server and forgets the connection, cancellation included; what it learnt
    // of the server stays until the endpoint changes.
    virtual void close() = 0;
};

// A session for the endpoints this program speaks to. Declared here for the engine, made by the
// protocol's implementation (src/ftp), which the program links.
[[nodiscard]] std::unique_ptr<RemoteSession> newRemoteSession();

} // namespace ladewart
