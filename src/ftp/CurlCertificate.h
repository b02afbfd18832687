// The certificate a server showed, as libcurl collected it during the handshake.
#pragma once

#include "transport/TransportResult.h"

#include <curl/curl.h>

namespace ladewart {

// The server's own certificate, the first of the chain libcurl collected (CURLOPT_CERTINFO).
ServerCertificate CertificateOf(CURL* handle);

} // namespace ladewart
