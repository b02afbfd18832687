#include "ftp/FtpResult.h"

#include "util/TextHelpers.h"

namespace ladewart {

namespace {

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
    return {};
}

QString MessageFor(int number)
{
    for (int kind = int(FtpError::LocalFileMissing); kind <= int(FtpError::StoredIncomplete); ++kind) {
        const ErrorInfo info = InfoFor(FtpError(kind));
        if (info.number == number)
            return QString::fromUtf8(info.message);
    }
    return {};
}

} // namespace

int FtpResult::errorNumber() const
{
    return InfoFor(error).number;
}

QString FtpResult::errorText() const
{
    QString text = FtpErrorText(errorNumber(), OperationName(step), lastReply);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    return text;
}

bool FtpResult::serverUnreachable() const
{
    return step == FtpStep::Connect &&
           (error == FtpError::Timeout || error == FtpError::CannotConnect ||
            error == FtpError::NameNotResolved || error == FtpError::ConnectionAborted);
}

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
    if (errorNumber == InfoFor(FtpError::Refused).number)
        text += QStringLiteral("\r\n") + CutAtNul(lastReply);
    return text;
}

} // namespace ladewart
