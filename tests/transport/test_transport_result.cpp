// The sentence that leads the message of an FTP error: what happened and what the user can do, by
// the kind of error, the step it happened in and the server's reply code.
#include "transport/TransportResult.h"

#include <QTest>

using namespace ladewart;

// Data-driven test of the lead sentence: each row gives an error kind, the step it happened in and
// the server's reply, and the sentence the user should read first.
class TestTransportResult : public QObject
{
    Q_OBJECT

private slots:
    void leadSentence_data();
    void leadSentence();
};

// The rows show that one error kind can lead to several sentences: Refused is told apart by step
// and reply code, and Timeout by step.
void TestTransportResult::leadSentence_data()
{
    QTest::addColumn<TransportError>("error");
    QTest::addColumn<TransportStep>("step");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("sentence");

    // Shared by CannotConnect and by Timeout while connecting, since to the user both mean the
    // server cannot be reached.
    const QString notReachable = QStringLiteral(
        "Der FTP-Server ist nicht erreichbar. Bitte den Namen des FTP-Servers und die Internetverbindung "
        "prüfen oder es später noch einmal versuchen.");
    // Both 452 and 552 on a store lead to this sentence.
    const QString diskFull = QStringLiteral(
        "Auf dem FTP-Server ist kein Platz mehr frei. Bitte dort Platz schaffen oder beim Anbieter des "
        "Servers nachfragen.");
    // The general refusal, for a reply no more specific row covers, such as 421 at Connect.
    const QString refused =
        QStringLiteral("Der FTP-Server hat die Anforderung abgelehnt; seine Antwort steht unten.");
    QTest::newRow("name not resolved")
        << TransportError::NameNotResolved << TransportStep::Connect << QString()
        << "Der Name des FTP-Servers ist unbekannt. Bitte den Namen des FTP-Servers und die "
           "Internetverbindung prüfen.";
    QTest::newRow("server not reachable")
        << TransportError::CannotConnect << TransportStep::Connect << QString() << notReachable;
    QTest::newRow("no answer to the connection")
        << TransportError::Timeout << TransportStep::Connect << QString() << notReachable;
    // The same Timeout during Put gets its own sentence, unlike during Connect.
    QTest::newRow("no answer during a store")
        << TransportError::Timeout << TransportStep::Put << QString()
        << "Der FTP-Server antwortet nicht mehr. Bitte es später noch einmal versuchen.";
    QTest::newRow("connection lost")
        << TransportError::ConnectionAborted << TransportStep::Put << QString()
        << "Die Verbindung zum FTP-Server ist abgebrochen. Bitte die Internetverbindung prüfen und „Ladewart "
           "aktiv“ wieder einschalten; was nicht übertragen wurde, wird dann nachgeholt.";
    // 530 while connecting is read as a refused login.
    QTest::newRow("password refused")
        << TransportError::Refused << TransportStep::Connect << "530 Login incorrect."
        << "Der FTP-Server hat die Anmeldung abgelehnt. Bitte FTP-Benutzername und FTP-Passwort prüfen.";
    // 421 at Connect has no sentence of its own and takes the general refusal.
    QTest::newRow("too many connections")
        << TransportError::Refused << TransportStep::Connect << "421 Too many connections." << refused;
    QTest::newRow("disk full, 452") << TransportError::Refused << TransportStep::Put
                                    << "452 Insufficient storage space." << diskFull;
    QTest::newRow("disk full, 552") << TransportError::Refused << TransportStep::Put
                                    << "552 Exceeded storage allocation." << diskFull;
    // 550 at Folder points to the folder setting, while the same 550 at Delete below points to
    // delete rights: the step decides.
    QTest::newRow("folder missing on the server")
        << TransportError::Refused << TransportStep::Folder << "550 No such file or directory."
        << "Das FTP-Verzeichnis fehlt auf dem Server oder kann nicht geöffnet werden. Bitte das "
           "FTP-Verzeichnis prüfen oder „Fehlende Unterordner anlegen“ einschalten.";
    // 553 on a store points to write rights in the folder.
    QTest::newRow("store refused")
        << TransportError::Refused << TransportStep::Put << "553 Could not create file."
        << "Der FTP-Server hat das Speichern der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
           "FTP-Verzeichnis schreiben darf.";
    QTest::newRow("deletion refused")
        << TransportError::Refused << TransportStep::Delete << "550 Permission denied."
        << "Der FTP-Server hat das Löschen der Datei abgelehnt. Bitte prüfen, ob der FTP-Benutzer im "
           "FTP-Verzeichnis löschen darf.";
    // Certificate and TLS errors carry no reply; the kind alone selects the text.
    QTest::newRow("certificate refused")
        << TransportError::CertificateRefused << TransportStep::Connect << QString()
        << "Dem Zertifikat des FTP-Servers wird nicht vertraut, daher wurde nichts übertragen. Bitte den "
           "Namen des FTP-Servers prüfen oder beim Anbieter des Servers nachfragen.";
    QTest::newRow("no encryption offered")
        << TransportError::TlsUnavailable << TransportStep::Connect << QString()
        << "Der FTP-Server bietet keine Verschlüsselung an; Benutzername und Passwort wurden nicht gesendet. "
           "Bitte die Einstellung „Verschlüsselung“ prüfen oder beim Anbieter des Servers nachfragen.";
    // StoredIncomplete names a full disk only as a possibility and promises a resend.
    QTest::newRow("file incomplete on the server")
        << TransportError::StoredIncomplete << TransportStep::Put << QString()
        << "Die Datei ist auf dem FTP-Server nur unvollständig angekommen; vielleicht ist dort kein Platz "
           "mehr frei. Sie wird erneut gesendet, sobald „Ladewart aktiv“ wieder eingeschaltet ist.";
    QTest::newRow("local file gone")
        << TransportError::LocalFileMissing << TransportStep::Put << QString()
        << "Die lokale Datei war beim Senden nicht mehr da. Bitte „Ladewart aktiv“ wieder einschalten.";
    QTest::newRow("local file unreadable")
        << TransportError::LocalAccessDenied << TransportStep::Put << QString()
        << "Die lokale Datei kann nicht gelesen werden. Bitte ihre Zugriffsrechte und die Länge ihres Pfads "
           "prüfen.";
    QTest::newRow("local file read in part")
        << TransportError::LocalReadFault << TransportStep::Put << QString()
        << "Die lokale Datei konnte nicht vollständig gelesen werden. Bitte den Datenträger prüfen.";
    QTest::newRow("name that cannot be sent")
        << TransportError::InvalidInput << TransportStep::Put << QString()
        << "Ein Dateiname, der FTP-Benutzername oder das FTP-Passwort enthält ein Zeichen, das nicht an den "
           "Server gesendet werden kann. Bitte die Angaben prüfen.";
    QTest::newRow("server setting invalid")
        << TransportError::InvalidServer << TransportStep::Connect << QString()
        << "Der Name des FTP-Servers ist ungültig. Bitte ihn prüfen: ein Name oder eine Adresse, wahlweise "
           "mit „:Port“ dahinter.";
    // The only row at the Open step.
    QTest::newRow("internal error")
        << TransportError::Internal << TransportStep::Open << QString()
        << "In der FTP-Verbindung ist ein interner Fehler aufgetreten. Bitte „Ladewart aktiv“ wieder "
           "einschalten.";
    // Nothing to tell: done, or stopped because the program ends.
    QTest::newRow("success") << TransportError::None << TransportStep::Put << QString() << QString();
    // Cancelled yields an empty sentence just like None.
    QTest::newRow("cancelled") << TransportError::Cancelled << TransportStep::Put << QString() << QString();
}

// transportFailure builds the result from the three inputs; QTEST compares leadSentence() with the
// row's "sentence" column.
void TestTransportResult::leadSentence()
{
    QFETCH(TransportError, error);
    QFETCH(TransportStep, step);
    QFETCH(QString, reply);
    const TransportResult result = transportFailure(error, step, reply);
    QTEST(result.leadSentence(), "sentence");
    // The technical text stays as it was, to follow the sentence.
    if (error != TransportError::None)
        QVERIFY2(result.errorText().contains(QStringLiteral(" error code: ")),
                 qPrintable(result.errorText()));
}

// A main with a QCoreApplication only, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestTransportResult)
#include "test_transport_result.moc"
