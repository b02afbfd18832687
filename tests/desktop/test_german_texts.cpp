// Qt's own buttons and dialogs speak German whatever the system's language.
#include "desktop/GermanTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace ladewart;

// Test class that checks Qt's standard button and dialog texts come out in German while a
// GermanTranslations object exists.
class TestGermanTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fileDialog();

private:
    // Gathers the text of every button and label below the widget at any depth, buttons first. The
    // file dialog test only asks whether a string occurs somewhere in this list, so order and
    // duplicates do not matter.
    static QStringList texts(const QWidget& widget)
    {
        QStringList found;
        for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>())
            found << button->text();
        for (const QLabel* label : widget.findChildren<QLabel*>())
            found << label->text();
        return found;
    }
};

// Runs once before every test in the class, so this skip covers all of them. On a German system, a
// passing test would not show that the translations were installed.
void TestGermanTexts::initTestCase()
{
    // Under a German system the English fallback could not show.
    if (QLocale::system().language() == QLocale::German)
        QSKIP("the system speaks German already");
}

// Each row pairs a standard button with the German text it must show, including the ampersand that
// marks its shortcut. The button is stored as an int.
void TestGermanTexts::messageBoxButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QMessageBox::Yes) << "&Ja";
    QTest::newRow("no") << int(QMessageBox::No) << "&Nein";
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << "Abbrechen";
}

void TestGermanTexts::messageBoxButtons()
{
    QFETCH(int, button);
    // Created before the box so the translation is active when the box makes its buttons. The
    // check below stops the test at once if installing failed.
    const GermanTranslations german;
    QVERIFY(german.isInstalled());
    QMessageBox box(QMessageBox::Question, QStringLiteral("FTP-Ladewart"), QStringLiteral("Frage"),
                    QMessageBox::StandardButton(button));
    // QTEST compares against the "text" column of the current row.
    QTEST(box.button(QMessageBox::StandardButton(button))->text(), "text");
}

void TestGermanTexts::fileDialog()
{
    const GermanTranslations german;
    QFileDialog dialog(nullptr, QStringLiteral("Laden"));
    // Forces Qt's widget-based dialog, so its buttons and labels exist as child widgets that
    // texts() can find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList shown = texts(dialog);
    // On failure the message lists every text that was found, joined by '|', so a changed wording
    // is easy to see.
    for (const QString& text : {QStringLiteral("Suchen in:"), QStringLiteral("Datei&name:"),
                                QStringLiteral("&Öffnen"), QStringLiteral("Abbrechen")})
        QVERIFY2(shown.contains(text), qPrintable(shown.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestGermanTexts)
#include "test_german_texts.moc"
