// The FTP and FTPS session: one control connection, held for one poll cycle. No curl header leaks
// out of here.
#pragma once

#include "transport/RemoteSession.h"

#include <functional>
#include <memory>

namespace ladewart {

struct FtpSessionState;

class FtpConnection final : public RemoteSession
{
public:
    FtpConnection();
    ~FtpConnection() override;

    void setEndpoint(const RemoteEndpoint& endpoint) override;
    void setEventPump(std::function<void()> pump) override;
    [[nodiscard]] TransportResult logIn() override;
    [[nodiscard]] TransportResult upload(const UploadRequest& request) override;
    [[nodiscard]] TransportResult remove(const DeletionRequest& request) override;
    void cancel() override;
    // What it learnt of the server (what it offers, how it renames) stays until the endpoint changes.
    void close() override;

private:
    std::unique_ptr<FtpSessionState> m_state;
};

} // namespace ladewart
