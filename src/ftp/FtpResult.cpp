/*
 * Turns an FTP failure into two texts: a log line and a sentence for the user. InfoFor gives each
 * error kind a number and a German message. errorText builds the log line from that number, the
 * operation name for the failed step and, for refusals only, the server's last reply. MessageFor
 * finds the message again from the number alone, so FtpErrorText works from a bare number.
 * leadSentence picks the user's sentence from a table keyed by error kind, step and the reply's
 * three-digit code.
 */
#include "ftp/FtpResult.h"

#include "util/TextHelpers.h"

#include <array>
#include <optional>

namespace ladewart {

namespace {

// One kind's pair: the number written to the log and the message that goes with it. FtpError::None
// gives 0 and an empty message.
struct ErrorInfo
{
    int number;
    const char* message;
};

// The numbers of the Windows internet library users know from the log, plus system numbers for
// the local side.
ErrorInfo InfoFor(FtpError error)
{
    switch (error) {
    case FtpError::None:
        return {0, ""};
    case FtpError::LocalFileMissing:
        return {2, "Die lokale Datei wurde nicht gefunden."};
    case FtpError::LocalAccessDenied:
        return {5, "Auf die lokale Datei kann nicht zugegriffen werden."};
    case FtpError::LocalReadFault:
        return {30, "Die lokale Datei konnte nicht vollständig gelesen werden."};
    case FtpError::InvalidInput:
        return {87, "Ungültige Angabe: Der Name ist leer oder enthält ein Steuerzeichen "
                    "(z. B. Zeilenumbruch oder NUL)."};
    case FtpError::Timeout:
        return {12002, "Zeitüberschreitung: Der Server hat nicht rechtzeitig geantwortet."};
    case FtpError::Refused:
        return {12003, "Der Server hat die Anforderung abgelehnt."};
    case FtpError::Internal:
        return {12004, "Interner Fehler der FTP-Verbindung."};
    case FtpError::InvalidServer:
        return {12005, "Die Serverangabe ist ungültig."};
    case FtpError::NameNotResolved:
        return {12007, "Der Servername konnte nicht aufgelöst werden."};
    case FtpError::Cancelled:
        return {12017, "Der Vorgang wurde abgebrochen, weil das Programm beendet wird."};
    case FtpError::CannotConnect:
        return {12029, "Es konnte keine Verbindung zum Server hergestellt werden."};
    case FtpError::ConnectionAborted:
        return {12030, "Die Verbindung zum Server wurde abgebrochen."};
    case FtpError::CertificateRefused:
        return {12045, "Dem Zertifikat des Servers wird nicht vertraut."};
    case FtpError::TlsUnavailable:
        return {12157, "Der Server bietet keine Verschlüsselung (TLS) an; Benutzername und Passwort "
                       "wurden nicht gesendet."};
    case FtpError::StoredIncomplete:
        return {12111, "Der Server hat die Datei nur unvollständig gespeichert."};
    }
    // Reached only for a value outside the named kinds, which then reads like no error.
    return {0, ""};
}

QString OperationName(FtpStep step)
{
    switch (step) {
    case FtpStep::Open:
        return QStringLiteral("InternetOpen");
    case FtpStep::Connect:
        return QStringLiteral("InternetConnect");
    case FtpStep::Folder:
        return QStringLiteral("FtpSetCurrentDirectory");
    case FtpStep::Put:
        return QStringLiteral("FtpPutFile");
    case FtpStep::Delete:
        return QStringLiteral("FtpDeleteFile");
    }
    // A step outside the named ones gives an empty operation name, so the log line starts with "
    // error code:".
    return {};
}

// Reverse lookup from number to message, so FtpErrorText needs only a number. The numbers in
// InfoFor are all distinct, so the first match is the only one.
QString MessageFor(int number)
{
    // Scans the kinds as integers from LocalFileMissing to StoredIncomplete, so only kinds whose
    // values lie in that range are found. A number none of them has, 0 among them, gives an empty
    // message.
    for (int kind = int(FtpError::LocalFileMissing); kind <= int(FtpError::StoredIncomplete); ++kind) {
        const ErrorInfo info = InfoFor(FtpError(kind));
        if (info.number == number)
            return QString::fromUtf8(info.message);
    }
    return {};
}

// The sentence that leads the message of an error, by kind, step and the server's reply code; the
// first row that fits wins.
struct LeadSentence
{
    FtpError error;
    std::optional<FtpStep> step; // none: any step
    int replyCode;               // 0: any reply
    const char* text;
};

// Shared by the CannotConnect row and the Timeout-at-Connect row, so both causes read the same to
// the user.
const char* const NotReachable = "Der FTP-Server ist nicht erreichbar. Bitte den Namen des FTP-Servers und "
                                 "die Internetverbindung prüfen oder es später noch einmal versuchen.";
// Shared by the 452 and 552 rows, which come before the per-step Refused rows so a full disk is
// named whatever step was refused.
const char* const DiskFull = "Auf dem FTP-Server ist kein Platz mehr frei. Bitte dort Platz schaffen oder "
                             "beim Anbieter des Servers nachfragen.";

// Order decides: for one error, narrower rows stand above broader ones. Example: Refused at Put
// with reply "552 Quota" skips the 530 and 452 rows, matches the 552 row and gives DiskFull before
// the Put row is reached. No row names None or Cancelled.
const std::array<LeadSentence, 21> LeadSentences{{
    {FtpError::NameNotResolved, std::nullopt, 0,
     "Der Name des FTP-Servers ist unbekannt. Bitte den Namen des FTP-Servers und die "
     "Internetverbindung prüfen."},
    {FtpError::CannotConnect, std::nullopt, 0, NotReachable},
    {FtpError::Timeout, FtpStep::Connect, 0, NotReachable},
    {FtpError::Timeout, std::nullopt, 0,
     "Der FTP-Server antwortet nicht mehr. Bitte es später noch einmal versuchen."},
    {FtpError::ConnectionAborted, std::nullopt, 0,
     "Die Verbindung zum FTP-Server ist abgebrochen. Bitte die Internetverbindung prüfen und "
     "„Ladewart aktiv“ wieder einschalten; was nicht übertragen wurde, wird dann nachgeholt."},
    {FtpError::Refused, FtpStep::Connect, 530,
     "Der FTP-Server hat die Anmeldung abgelehnt. Bitte FTP-Benutzername und FTP-Passwort prüfen."},
    {FtpError::Refused, std::nullopt, 452, DiskFull},
    {FtpError::Refused, std::nullopt, 552, DiskFull},
    {FtpError::Refused, FtpStep::Folder, 0,
     "Das FTP-Verzeichnis fehlt auf dem Server oder kann nicht geöffnet werden. Bitte das "
     "FTP-Verzeichnis prüfen oder „Fehlende Unterordner anlegen“ einschalten."},
    {FtpError::Refused, FtpStep::Put, 0,
     "Der FTP-Server hat das Speichern der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
     "FTP-Verzeichnis schreiben darf."},
    {FtpError::Refused, FtpStep::Delete, 0,
     "Der FTP-Server hat das Löschen der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
     "FTP-Verzeichnis löschen darf."},
    {FtpError::Refused, std::nullopt, 0,
     "Der FTP-Server hat die Anforderung abgelehnt; seine Antwort steht unten."},
    {FtpError::CertificateRefused, std::nullopt, 0,
     "Dem Zertifikat des FTP-Servers wird nicht vertraut, daher wurde nichts übertragen. Bitte den "
     "Namen des FTP-Servers prüfen oder beim Anbieter des Servers nachfragen."},
    {FtpError::TlsUnavailable, std::nullopt, 0,
     "Der FTP-Server bietet keine Verschlüsselung an; Benutzername und Passwort wurden nicht gesendet. "
     "Bitte die Einstellung „Verschlüsselung“ prüfen oder beim Anbieter des Servers nachfragen."},
    {FtpError::StoredIncomplete, std::nullopt, 0,
     "Die Datei ist auf dem FTP-Server nur unvollständig angekommen; vielleicht ist dort kein Platz mehr "
     "frei. Sie wird erneut gesendet, sobald „Ladewart aktiv“ wieder eingeschaltet ist."},
    {FtpError::LocalFileMissing, std::nullopt, 0,
     "Die lokale Datei war beim Senden nicht mehr da. Bitte „Ladewart aktiv“ wieder einschalten."},
    {FtpError::LocalAccessDenied, std::nullopt, 0,
     "Die lokale Datei kann nicht gelesen werden. Bitte ihre Zugriffsrechte und die Länge ihres Pfads "
     "prüfen."},
    {FtpError::LocalReadFault, std::nullopt, 0,
     "Die lokale Datei konnte nicht vollständig gelesen werden. Bitte den Datenträger prüfen."},
    {FtpError::InvalidInput, std::nullopt, 0,
     "Ein Dateiname, der FTP-Benutzername oder das FTP-Passwort enthält ein Zeichen, das nicht an den "
     "Server gesendet werden kann. Bitte die Angaben prüfen."},
    {FtpError::InvalidServer, std::nullopt, 0,
     "Der Name des FTP-Servers ist ungültig. Bitte ihn prüfen: ein Name oder eine Adresse, wahlweise "
     "mit „:Port“ dahinter."},
    {FtpError::Internal, std::nullopt, 0,
     "In der FTP-Verbindung ist ein interner Fehler aufgetreten. Bitte „Ladewart aktiv“ wieder "
     "einschalten."},
}};

} // namespace

int FtpResult::errorNumber() const
{
    // Looked up afresh from the kind on each call; None gives 0.
    return InfoFor(error).number;
}

QString FtpResult::errorText() const
{
    // Example: Refused at Put with lastReply "553 Denied" gives "FtpPutFile error code: 12003
    // Message: Der Server hat die Anforderung abgelehnt." then CRLF and "553 Denied".
    QString text = FtpErrorText(errorNumber(), OperationName(step), lastReply);
    // The detail goes on a line of its own after the reply, and only when one was set.
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    return text;
}

QString FtpResult::leadSentence() const
{
    // "530 Login incorrect" gives 530, and "550-..." from a multi-line reply gives 550. Text not
    // starting with digits gives 0, so only rows with reply code 0 can match.
    const int replyCode = lastReply.left(3).toInt();
    for (const LeadSentence& row : LeadSentences) {
        if (row.error == error && (!row.step || *row.step == step) &&
            (row.replyCode == 0 || row.replyCode == replyCode))
            return QString::fromUtf8(row.text);
    }
    // The loop falls through to here only when no row matches, which in the table means None or
    // Cancelled.
    return {}; // no error, or cancelled as the program ends: nothing to tell
}

bool FtpResult::serverUnreachable() const
{
    // Only failures at the Connect step count, so a timeout during Put leaves the server counted
    // as reachable.
    return step == FtpStep::Connect &&
           (error == FtpError::Timeout || error == FtpError::CannotConnect ||
            error == FtpError::NameNotResolved || error == FtpError::ConnectionAborted);
}

// Sets only the kind, step and reply; detail and the other fields keep their defaults.
FtpResult FtpFailure(FtpError error, FtpStep step, const QString& lastReply)
{
    FtpResult result;
    result.error = error;
    result.step = step;
    result.lastReply = lastReply;
    return result;
}

QString FtpErrorText(int errorNumber, const QString& operation, const QString& lastReply)
{
    QString text = operation + QStringLiteral(" error code: ") + QString::number(errorNumber) +
                   QStringLiteral(" Message: ") + CutAtNul(MessageFor(errorNumber));
    // Only a refusal carries the server's own words; the other numbers get the message alone.
    if (errorNumber == InfoFor(FtpError::Refused).number)
        text += QStringLiteral("\r\n") + CutAtNul(lastReply);
    return text;
}

} // namespace ladewart
