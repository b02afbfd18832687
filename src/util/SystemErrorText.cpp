/*
 * Maps the error numbers users meet most often to fixed German sentences. Every other number is
 * left to qt_error_string, which gives the system's own wording.
 */
#include "util/SystemErrorText.h"

#include <QtGlobal>

#include <cerrno>

namespace ladewart {

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
    case EACCES:
        return QStringLiteral("Keine Berechtigung");
    case EPERM:
        return QStringLiteral("Vorgang nicht erlaubt");
    case ENOTDIR:
        return QStringLiteral("Ist kein Verzeichnis");
    case EISDIR:
        return QStringLiteral("Ist ein Verzeichnis");
    case ENOSPC:
        return QStringLiteral("Kein Platz mehr auf dem Datenträger");
    case EROFS:
        return QStringLiteral("Dateisystem ist nur lesbar");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case ELOOP:
        return QStringLiteral("Zu viele Ebenen von symbolischen Verknüpfungen");
    case ENAMETOOLONG:
        return QStringLiteral("Dateiname zu lang");
    case EMFILE:
    // The per-process limit and the system-wide limit share one sentence.
    case ENFILE:
        return QStringLiteral("Zu viele offene Dateien");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Hauptspeicher verfügbar");
    case EBUSY:
        return QStringLiteral("Gerät oder Ressource belegt");
    case ETIMEDOUT:
        return QStringLiteral("Zeitüberschreitung");
#ifdef ESTALE
    // ESTALE is matched only where the platform's errno header defines it; elsewhere such a number
    // takes the default branch.
    case ESTALE:
        return QStringLiteral("Veraltete Dateizugriffsnummer (NFS)");
#endif
    default:
        // Any number not listed above, including unknown values, gets the system's text.
        return qt_error_string(error);
    }
}

} // namespace ladewart
