/*
 * Builds the German texts shown before a server's key is trusted. There is a sentence for each
 * certificate problem and a line for each known certificate field. trustQuestion joins these with
 * advice into paragraphs separated by blank lines. For a changed key, both keys go into the text
 * and details stays empty; for any other refusal, the key as it will be stored goes into details.
 */
#include "engine/TrustTexts.h"

#include <QStringList>

namespace ladewart {

namespace {

// Line break within a paragraph; trustQuestion doubles it between paragraphs.
const QString CrLf = QStringLiteral("\r\n");

// German dates in local time: what the certificate says is the user's day, not Greenwich's.
QString DateText(const QDateTime& time)
{
    // The time is converted before it is formatted, so a validity end shortly before midnight in
    // Greenwich shows as the next day east of it.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

// Ends both kinds of question, so the user knows a yes pins exactly this key.
const QString TrustedFromNowOn =
    QStringLiteral("Danach wird genau dieser Schlüssel angenommen und jeder andere abgelehnt.");

} // namespace

QString keyChangedText(const QString& storedKey)
{
    return QStringLiteral("Der Schlüssel des Servers hat sich geändert: Er weicht vom gespeicherten "
                          "Schlüssel ") +
           storedKey + QStringLiteral(" ab.");
}

QString certificateProblemText(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::SelfSigned:
        return QStringLiteral("Das Zertifikat ist selbst ausgestellt; keine bekannte Zertifizierungsstelle "
                              "bestätigt es.");
    case CertificateProblem::UnknownIssuer:
        return QStringLiteral("Das Zertifikat stammt von einer Zertifizierungsstelle, die diesem Rechner "
                              "nicht bekannt ist.");
    case CertificateProblem::Expired:
        return QStringLiteral("Das Zertifikat ist abgelaufen.");
    case CertificateProblem::NotYetValid:
        return QStringLiteral("Das Zertifikat ist noch nicht gültig.");
    case CertificateProblem::WrongName:
        return QStringLiteral("Das Zertifikat ist für einen anderen Namen ausgestellt als den des Servers.");
    // None, KeyChanged and Other leave the switch and get the general sentence below, as does any
    // value not listed.
    case CertificateProblem::None:
    case CertificateProblem::KeyChanged: // a warning of its own: keyChangedText
    case CertificateProblem::Other:
        break;
    }
    return QStringLiteral("Das Zertifikat konnte nicht bestätigt werden.");
}

QString certificateText(const ServerCertificate& certificate)
{
    // Each line appears only when its field is known; a certificate with nothing known gives an
    // empty string.
    QStringList lines;
    if (!certificate.fingerprint.isEmpty())
        lines << QStringLiteral("Fingerabdruck (SHA-256): ") + certificate.fingerprint;
    if (!certificate.subject.isEmpty())
        lines << QStringLiteral("Ausgestellt für: ") + certificate.subject;
    if (!certificate.issuer.isEmpty())
        lines << QStringLiteral("Ausgestellt von: ") + certificate.issuer;
    // A validity line needs both ends; with only one valid time, no line is written.
    if (certificate.validFrom.isValid() && certificate.validUntil.isValid())
        lines << QStringLiteral("Gültig vom ") + DateText(certificate.validFrom) + QStringLiteral(" bis ") +
                     DateText(certificate.validUntil);
    return lines.join(CrLf);
}

TrustQuestion trustQuestion(const QString& host, const QString& storedKey, const TransportResult& refused)
{
    TrustQuestion question;
    // The question counts as a changed key only by the certificate check's verdict, whatever
    // storedKey holds.
    question.keyChanged = refused.certificate.problem == CertificateProblem::KeyChanged;
    QStringList paragraphs;
    if (question.keyChanged) {
        // Both keys in the text: comparing them is what the warning is about.
        paragraphs << keyChangedText(storedKey)
                   << QStringLiteral("Server: ") + host + CrLf + QStringLiteral("Neuer Schlüssel: ") +
                          refused.serverKey
                   << certificateText(refused.certificate)
                   << QStringLiteral(
                          "Das kann ein neues Zertifikat des Anbieters sein, aber auch ein Angriff "
                          "auf die Verbindung. Dem neuen Schlüssel nur vertrauen, wenn der Anbieter "
                          "des Servers den Wechsel bestätigt. Dem neuen Schlüssel vertrauen? ") +
                          TrustedFromNowOn;
    } else {
        paragraphs << QStringLiteral("Die Verbindung zu ") + host +
                          QStringLiteral(" ist nicht vertrauenswürdig: ") +
                          certificateProblemText(refused.certificate.problem)
                   << certificateText(refused.certificate)
                   << QStringLiteral("Bitte den Fingerabdruck mit dem vergleichen, den der Anbieter des "
                                     "Servers nennt. Diesem Schlüssel des Servers vertrauen? ") +
                          TrustedFromNowOn;
        // Only the first-trust question fills details; in the changed-key branch the new key is
        // already part of the text.
        question.details =
            QStringLiteral("Schlüssel des Servers, wie er gespeichert wird (TLSPin): ") + refused.serverKey;
    }
    // Drops empty paragraphs, such as an empty certificateText, so no extra blank lines appear; an
    // empty non-null string also compares equal to QString().
    paragraphs.removeAll(QString());
    question.text = paragraphs.join(CrLf + CrLf);
    return question;
}

} // namespace ladewart
