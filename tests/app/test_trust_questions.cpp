// The trust questions as the window asks them, against a real FTPS server whose certificate no
// authority vouches for: the certificate shown for checking, a key that differs from the trusted
// one as a warning of its own, and after a No that one box only, monitoring stopped after an error.
#include "ShellRig.h"

#include "settings/WatchSettings.h"
#include "support/VsftpdServer.h"

#include <QCheckBox>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

class TestTrustQuestions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void oneBoxAfterNo_data();
    void oneBoxAfterNo();

private:
    TempTree m_settingsFolder;
};

void TestTrustQuestions::initTestCase()
{
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root (scripts/install-deps installs it; CI runs as "
              "root)");
    PrepareWindowTests(m_settingsFolder.root());
}

void TestTrustQuestions::init()
{
    ResetWindowTestState();
}

void TestTrustQuestions::oneBoxAfterNo_data()
{
    QTest::addColumn<bool>("trustedBefore"); // another key than the server's was trusted
    QTest::newRow("unknown certificate") << false;
    QTest::newRow("changed key") << true;
}

void TestTrustQuestions::oneBoxAfterNo()
{
    QFETCH(bool, trustedBefore);
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    server.setCertificate(VsftpdServer::Certificate::SelfSigned);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    ShellRig rig;
    rig->start({});
    WatchSettings& settings = rig->settings();
    rig.data.file(QStringLiteral("Web/index.htm"));
    settings.setText(ServerName, server.serverAddress());
    settings.setText(UserName, VsftpdServer::user());
    settings.setText(Password, QString());
    settings.setText(RemoteDir, QStringLiteral("/pub"));
    settings.setText(LocalDir, rig.data.path(QStringLiteral("Web")) + QDir::separator());
    // The default patterns would pass over everything below /tmp.
    settings.setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
    settings.setSwitch(Switch::Passiv, true);
    settings.setTlsMode(1);
    const QString pin = trustedBefore ? server.otherKeyPin() : QString();
    settings.setTlsPin(pin);
    settings.setInterval(0);
    auto* watch = rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"));
    watch->click();
    QVERIFY(settings.watchActive());

    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::No);
    rig.data.file(QStringLiteral("Web/neu.htm"));
    for (int second = 0; second < 3; ++second)
        rig.ticker.tick();

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, trustedBefore ? MessageIcon::Warning : MessageIcon::Question);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(shown[0].defaultAnswer, MessageBoxes::Answer::No);
    const QString fingerprint =
        QStringLiteral("Fingerabdruck (SHA-256): ") +
        server.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")}) +
        QStringLiteral("\r\n");
    QVERIFY2(shown[0].text.contains(fingerprint), qPrintable(shown[0].text));
    if (trustedBefore) {
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Der Schlüssel des Servers hat sich geändert: ")),
                 qPrintable(shown[0].text));
    } else {
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Die Verbindung zu ") + server.serverAddress()),
                 qPrintable(shown[0].text));
        QVERIFY(shown[0].details.endsWith(QStringLiteral("(TLSPin): ") + server.serverKeyPin()));
    }
    // Stopped after an error, the key left as it was, the error logged as ever.
    QVERIFY(!watch->isChecked());
    QVERIFY2(rig->tray().tip().endsWith(QStringLiteral(" - gestoppt nach Fehler")),
             qPrintable(rig->tray().tip()));
    QCOMPARE(settings.tlsPin(), pin);
    const QStringList log = rig.logLines();
    const auto logged = [&](const QString& start) {
        return std::any_of(log.cbegin(), log.cend(),
                           [&](const QString& line) { return line.contains(start); });
    };
    QVERIFY(logged(QStringLiteral(" [FEHLER: InternetConnect error code: 12045 ")));
    QVERIFY(rig.logged(QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT")));
}

QTEST_MAIN(TestTrustQuestions)
#include "test_trust_questions.moc"
