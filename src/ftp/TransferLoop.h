// The transfer loop on the multi handle that holds the connection between transfers.
#pragma once

#include "ftp/CurlHandles.h"

namespace ladewart {

// Runs the easy handle's transfer on multi (made when none is held) and returns its result; the
// socket of the connection it used is left in controlSocket.
CURLcode RunTransferLoop(MultiHandle& multi, CURL* easy, curl_socket_t& controlSocket);

} // namespace ladewart
