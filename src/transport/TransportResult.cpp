/*
 * Turns a failed operation's kind, step and server reply into the texts the log and the message
 * box show. Two constant tables drive everything: ErrorKinds gives each TransportError its number,
 * short message, default lead sentence and handling flags, and LeadSentences overrides the lead
 * for particular steps or reply codes. The TransportResult queries look up their kind with KindOf,
 * and errorText goes through transportErrorText, so a text built from a bare number reads the same
 * as one from a result.
 */
#include "transport/TransportResult.h"

#include "util/TextHelpers.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ladewart {

namespace {

// One row per error kind: the number users know from the Windows internet library (system
// numbers for the local side), its message, the sentence that leads the error's message when no
// row of LeadSentences below fits better, and how the kind is handled.
struct ErrorKind
{
    TransportError error;
    int number;
    const char* message;
    const char* lead;      // nullptr: nothing to tell (no error, or cancelled as the program ends)
    bool retried;          // tried once more on a new connection when the old one was held
    bool meansUnreachable; // at the login: the server cannot be reached at all
};

// Shared by the CannotConnect row and by the LeadSentences row for a timeout while connecting.
const char* const NotReachable = "Der FTP-Server ist nicht erreichbar. Bitte den Namen des FTP-Servers und "
                                 "die Internetverbindung prüfen oder es später noch einmal versuchen.";
const char* const DiskFull = "Auf dem FTP-Server ist kein Platz mehr frei. Bitte dort Platz schaffen oder "
                             "beim Anbieter des Servers nachfragen.";

// Holds one row for each of the sixteen TransportError values, so KindOf finds every kind. The
// None row has number 0 and an empty message, which MessageFor skips.
const std::array<ErrorKind, 16> ErrorKinds{{
    {TransportError::None, 0, "", nullptr, false, false},
    {TransportError::LocalFileMissing, 2, "Die lokale Datei wurde nicht gefunden.",
     "Die lokale Datei war beim Senden nicht mehr da. Bitte „Ladewart aktiv“ wieder einschalten.", false,
     false},
    {TransportError::LocalAccessDenied, 5, "Auf die lokale Datei kann nicht zugegriffen werden.",
     "Die lokale Datei kann nicht gelesen werden. Bitte ihre Zugriffsrechte und die Länge ihres Pfads "
     "prüfen.",
     false, false},
    {TransportError::LocalReadFault, 30, "Die lokale Datei konnte nicht vollständig gelesen werden.",
     "Die lokale Datei konnte nicht vollständig gelesen werden. Bitte den Datenträger prüfen.", false, false},
    {TransportError::InvalidInput, 87,
     "Ungültige Angabe: Der Name ist leer oder enthält ein Steuerzeichen "
     "(z. B. Zeilenumbruch oder NUL).",
     "Ein Dateiname, der FTP-Benutzername oder das FTP-Passwort enthält ein Zeichen, das nicht an den "
     "Server gesendet werden kann. Bitte die Angaben prüfen.",
     false, false},
    {TransportError::Timeout, 12002, "Zeitüberschreitung: Der Server hat nicht rechtzeitig geantwortet.",
     "Der FTP-Server antwortet nicht mehr. Bitte es später noch einmal versuchen.", false, true},
    {TransportError::Refused, 12003, "Der Server hat die Anforderung abgelehnt.",
     "Der FTP-Server hat die Anforderung abgelehnt; seine Antwort steht unten.", false, false},
    {TransportError::Internal, 12004, "Interner Fehler der FTP-Verbindung.",
     "In der FTP-Verbindung ist ein interner Fehler aufgetreten. Bitte „Ladewart aktiv“ wieder "
     "einschalten.",
     false, false},
    {TransportError::InvalidServer, 12005, "Die Serverangabe ist ungültig.",
     "Der Name des FTP-Servers ist ungültig. Bitte ihn prüfen: ein Name oder eine Adresse, wahlweise "
     "mit „:Port“ dahinter.",
     false, false},
    {TransportError::NameNotResolved, 12007, "Der Servername konnte nicht aufgelöst werden.",
     "Der Name des FTP-Servers ist unbekannt. Bitte den Namen des FTP-Servers und die "
     "Internetverbindung prüfen.",
     false, true},
    {TransportError::CannotConnect, 12029, "Es konnte keine Verbindung zum Server hergestellt werden.",
     NotReachable, false, true},
    {TransportError::ConnectionAborted, 12030, "Die Verbindung zum Server wurde abgebrochen.",
     "Die Verbindung zum FTP-Server ist abgebrochen. Bitte die Internetverbindung prüfen und "
     "„Ladewart aktiv“ wieder einschalten; was nicht übertragen wurde, wird dann nachgeholt.",
     true, true},
    {TransportError::Cancelled, 12017, "Der Vorgang wurde abgebrochen, weil das Programm beendet wird.",
     nullptr, false, false},
    {TransportError::TlsUnavailable, 12157,
     "Der Server bietet keine Verschlüsselung (TLS) an; Benutzername und Passwort "
     "wurden nicht gesendet.",
     "Der FTP-Server bietet keine Verschlüsselung an; Benutzername und Passwort wurden nicht gesendet. "
     "Bitte die Einstellung „Verschlüsselung“ prüfen oder beim Anbieter des Servers nachfragen.",
     false, false},
    {TransportError::CertificateRefused, 12045, "Dem Zertifikat des Servers wird nicht vertraut.",
     "Dem Zertifikat des FTP-Servers wird nicht vertraut, daher wurde nichts übertragen. Bitte den "
     "Namen des FTP-Servers prüfen oder beim Anbieter des Servers nachfragen.",
     false, false},
    {TransportError::StoredIncomplete, 12111, "Der Server hat die Datei nur unvollständig gespeichert.",
     "Die Datei ist auf dem FTP-Server nur unvollständig angekommen; vielleicht ist dort kein Platz mehr "
     "frei. Sie wird erneut gesendet, sobald „Ladewart aktiv“ wieder eingeschaltet ist.",
     false, false},
}};

// Searches the table linearly; a value without a row falls back to the None row, which has number
// 0, no lead and both flags false.
const ErrorKind& KindOf(TransportError error)
{
    const auto found = std::find_if(ErrorKinds.begin(), ErrorKinds.end(),
                                    [&](const ErrorKind& kind) { return kind.error == error; });
    return found == ErrorKinds.end() ? ErrorKinds.front() : *found;
}

// Each step is named after the Windows internet library function, so the error text keeps the form
// users know from that library.
QString OperationName(TransportStep step)
{
    switch (step) {
    case TransportStep::Open:
        return QStringLiteral("InternetOpen");
    case TransportStep::Connect:
        return QStringLiteral("InternetConnect");
    case TransportStep::Folder:
        return QStringLiteral("FtpSetCurrentDirectory");
    case TransportStep::Put:
        return QStringLiteral("FtpPutFile");
    case TransportStep::Delete:
        return QStringLiteral("FtpDeleteFile");
    }
    // Only reached for a value outside the enumeration, which then gets an empty operation name.
    return {};
}

// Finds the message by number rather than by kind, because transportErrorText is given only a
// number. Number 0 and unknown numbers give an empty message.
QString MessageFor(int number)
{
    for (const ErrorKind& kind : ErrorKinds)
        if (kind.number == number && kind.error != TransportError::None)
            return QString::fromUtf8(kind.message);
    return {};
}

// Sentences that lead the message of an error of a certain step or server reply, instead of its
// kind's own; the first row that fits wins.
struct LeadSentence
{
    TransportError error;
    std::optional<TransportStep> step; // none: any step
    int replyCode;                     // 0: any reply
    const char* text;
};

// The first matching row wins, so order matters. The 452 and 552 rows come before the general
// Folder, Put and Delete rows, so a refused store with reply "552 ..." leads with the disk-full
// sentence and not the write-permission one.
const std::array<LeadSentence, 7> LeadSentences{{
    {TransportError::Timeout, TransportStep::Connect, 0, NotReachable},
    {TransportError::Refused, TransportStep::Connect, 530,
     "Der FTP-Server hat die Anmeldung abgelehnt. Bitte FTP-Benutzername und FTP-Passwort prüfen."},
    {TransportError::Refused, std::nullopt, 452, DiskFull},
    {TransportError::Refused, std::nullopt, 552, DiskFull},
    {TransportError::Refused, TransportStep::Folder, 0,
     "Das FTP-Verzeichnis fehlt auf dem Server oder kann nicht geöffnet werden. Bitte das "
     "FTP-Verzeichnis prüfen oder „Fehlende Unterordner anlegen“ einschalten."},
    {TransportError::Refused, TransportStep::Put, 0,
     "Der FTP-Server hat das Speichern der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
     "FTP-Verzeichnis schreiben darf."},
    {TransportError::Refused, TransportStep::Delete, 0,
     "Der FTP-Server hat das Löschen der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
     "FTP-Verzeichnis löschen darf."},
}};

} // namespace

int TransportResult::errorNumber() const
{
    return KindOf(error).number;
}

// Refused at Put with reply "550 x" gives "FtpPutFile error code: 12003 Message: <Refused
// message>", then CR LF and "550 x". A non-empty detail follows on a further line.
QString TransportResult::errorText() const
{
    QString text = transportErrorText(errorNumber(), OperationName(step), lastReply);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    return text;
}

QString TransportResult::leadSentence() const
{
    // The reply code is read from the first three characters. An empty or non-numeric reply gives
    // 0, which matches only rows that accept any reply.
    const int replyCode = lastReply.left(3).toInt();
    for (const LeadSentence& row : LeadSentences) {
        if (row.error == error && (!row.step || *row.step == step) &&
            (row.replyCode == 0 || row.replyCode == replyCode))
            return QString::fromUtf8(row.text);
    }
    // Used when no override row fits. The None and Cancelled kinds have no lead, so they give an
    // empty string.
    const char* lead = KindOf(error).lead;
    return lead ? QString::fromUtf8(lead) : QString();
}

bool TransportResult::retriedOnNewConnection() const
{
    // Only ConnectionAborted is marked for a retry in the table.
    return KindOf(error).retried;
}

bool TransportResult::serverUnreachable() const
{
    // Counts only at the Connect step. A Timeout or ConnectionAborted during Put has
    // meansUnreachable set but gives false here.
    return step == TransportStep::Connect && KindOf(error).meansUnreachable;
}

// Only error, step and lastReply are set; detail, serverKey, certificate and note keep their
// defaults.
TransportResult transportFailure(TransportError error, TransportStep step, const QString& lastReply)
{
    TransportResult result;
    result.error = error;
    result.step = step;
    result.lastReply = lastReply;
    return result;
}

QString transportErrorText(int errorNumber, const QString& operation, const QString& lastReply)
{
    QString text = operation + QStringLiteral(" error code: ") + QString::number(errorNumber) +
                   QStringLiteral(" Message: ") + CutAtNul(MessageFor(errorNumber));
    // The reply is appended only for the Refused number, so for any other number a lastReply that
    // is passed is left out of the text.
    if (errorNumber == KindOf(TransportError::Refused).number)
        text += QStringLiteral("\r\n") + CutAtNul(lastReply);
    return text;
}

} // namespace ladewart
