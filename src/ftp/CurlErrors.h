// What a libcurl result means for us: the error kind and, for a refused certificate, why.
#pragma once

#include "transport/TransportResult.h"

#include <curl/curl.h>

namespace ladewart {

// The one place where a libcurl result becomes one of our error kinds.
TransportError ErrorFor(CURLcode code);

// Why the certificate check refused the server of the last transfer.
CertificateProblem ProblemOf(CURLcode code, CURL* handle);

} // namespace ladewart
