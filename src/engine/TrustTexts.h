// What a person is told before trusting a server's key: the certificate as its hoster publishes
// it, why it is not trusted, and that a key trusted before has changed. The window and the
// watcher say the same.
#pragma once

#include "transport/TransportResult.h"

#include <QString>

namespace ladewart {

// A question about trusting a server: the text, and the key as it is stored, for the expert.
struct TrustQuestion
{
    QString text;
    QString details;
    bool keyChanged = false; // a warning: another key than the one trusted before
};

// "Der Schlüssel des Servers hat sich geändert: Er weicht vom gespeicherten Schlüssel … ab."
[[nodiscard]] QString keyChangedText(const QString& storedKey);

// Why a certificate is not trusted, in a sentence.
[[nodiscard]] QString certificateProblemText(CertificateProblem problem);

// Fingerprint, subject, issuer and validity, a line each, as far as they are known.
[[nodiscard]] QString certificateText(const ServerCertificate& certificate);

// The question after the certificate check refused server (host as set): trust its key from now on?
[[nodiscard]] TrustQuestion trustQuestion(const QString& host, const QString& storedKey,
                                          const TransportResult& refused);

} // namespace ladewart
