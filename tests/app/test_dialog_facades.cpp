// The real message boxes and file dialogs behind the facades: title, icon, buttons and the set-up
// of the file dialog. A zero timer answers each modal dialog once its own event loop runs.
#include "SvgDrawing.h"

#include "desktop/DialogFolderPicker.h"
#include "desktop/FileDialogs.h"
#include "desktop/MessageBoxes.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace ladewart;
using namespace ladewart::test;

// Each test arms whenShown before it calls the facade, because the facade blocks inside the modal
// dialog's own event loop and only a timer queued beforehand can reach the dialog while that loop
// is running.
class TestDialogFacades : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the test functions; the automatic answering it turns off is what makes
    // the facades open real dialogs for whenShown to find.
    void initTestCase();
    void messageBoxes_data();
    void messageBoxes();
    void closedYesNoBoxIsNo();
    void detailsFollowSmaller();
    void automaticAnswersAreQueuedAndRecorded();
    void openDialogAdmitsExistingFilesOnly();
    void saveDialogAsksNothingBeforeOverwriting();
    void nameTypedWithoutExtensionGetsIt();
    void cancelledFileDialogGivesEmptyText();
    void folderDialogShowsThePromptInside();

private:
    // Runs answer on the modal dialog that opens next.
    template <typename Dialog> static void whenShown(std::function<void(Dialog*)> answer)
    {
        // A zero delay posts the lambda to the next pass of whichever event loop is running; by
        // then the facade is inside the dialog's exec, so the active modal widget is the dialog
        // just opened. answer is captured by value because the parameter is gone by the time the
        // timer fires.
        QTimer::singleShot(0, qApp, [answer] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            // If no modal widget of the requested type is open, the check fails and answer is not
            // called.
            QVERIFY(dialog);
            answer(dialog);
        });
    }
};

void TestDialogFacades::initTestCase()
{
    // With both facades set to answer for themselves, show and choose would return without opening
    // a dialog and every whenShown here would find nothing.
    MessageBoxes::setAnsweringAutomatically(false);
    FileDialogs::setAnsweringAutomatically(false);
}

void TestDialogFacades::messageBoxes_data()
{
    // The enum values travel as ints. Per row: the icon kind, the button set, the default answer,
    // the standard button clicked, and the answer show must return.
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("expected");
    using A = MessageBoxes::Answer;
    using B = MessageBoxes::Buttons;
    QTest::newRow("information") << int(MessageIcon::Information) << int(B::Ok) << int(A::Ok)
                                 << int(QMessageBox::Ok) << int(A::Ok);
    QTest::newRow("question yes") << int(MessageIcon::Question) << int(B::YesNo) << int(A::Yes)
                                  << int(QMessageBox::Yes) << int(A::Yes);
    QTest::newRow("question no") << int(MessageIcon::Question) << int(B::YesNo) << int(A::No)
                                 << int(QMessageBox::No) << int(A::No);
    // The default is No but Yes is clicked, so the result follows the click rather than the
    // default.
    QTest::newRow("warning") << int(MessageIcon::Warning) << int(B::YesNo) << int(A::No)
                             << int(QMessageBox::Yes) << int(A::Yes);
    QTest::newRow("error") << int(MessageIcon::Error) << int(B::Ok) << int(A::Ok) << int(QMessageBox::Ok)
                           << int(A::Ok);
    // Ok is the default but Cancel is clicked, and Cancel comes back as the answer.
    QTest::newRow("ok or cancel") << int(MessageIcon::Information) << int(B::OkCancel) << int(A::Ok)
                                  << int(QMessageBox::Cancel) << int(A::Cancel);
}

void TestDialogFacades::messageBoxes()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultAnswer);
    QFETCH(int, clicked);
    QFETCH(int, expected);
    // Maps each icon kind to the name part of its picture resource, e.g. Warning gives
    // ":/desktop/pictures/message-warning.svg".
    const QMap<int, QString> pictures{{int(MessageIcon::Information), QStringLiteral("information")},
                                      {int(MessageIcon::Question), QStringLiteral("question")},
                                      {int(MessageIcon::Warning), QStringLiteral("warning")},
                                      {int(MessageIcon::Error), QStringLiteral("error")}};
    // Maps a default answer to the standard button that must be the box's default button; no row
    // uses Cancel as its default.
    const QMap<int, QMessageBox::StandardButton> defaults{{int(MessageBoxes::Answer::Ok), QMessageBox::Ok},
                                                          {int(MessageBoxes::Answer::Yes), QMessageBox::Yes},
                                                          {int(MessageBoxes::Answer::No), QMessageBox::No}};
    QPixmap shownPicture;
    QString title;
    QString text;
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* expectedDefault = nullptr;
    // The lambda copies what the box shows into locals before clicking, because the box is closed
    // once show returns. Capturing by reference works because show blocks until the click, so the
    // locals outlive the lambda's use.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        shownPicture = box->iconPixmap();
        title = box->windowTitle();
        text = box->text();
        defaultButton = box->defaultButton();
        // The expected default is looked up on the box itself, since the button pointers belong to
        // that box.
        expectedDefault = box->button(defaults.value(defaultAnswer));
        // The click closes the box and ends its event loop, and show returns with the mapped
        // answer.
        box->button(QMessageBox::StandardButton(clicked))->click();
    });
    // The text mixes a lone \r with \r\n; the check on the shown text expects both turned into \n.
    const MessageBoxes::Answer answer =
        MessageBoxes::show(nullptr, MessageIcon(icon), QStringLiteral("Zeile 1\rZeile 2\r\nZeile 3"),
                           MessageBoxes::Buttons(buttons), MessageBoxes::Answer(defaultAnswer));
    QCOMPARE(int(answer), expected);
    QCOMPARE(title, QStringLiteral("FTP-Ladewart"));
    // The program's own picture for the kind, drawn from its SVG.
    QVERIFY(!shownPicture.isNull());
    // The reference picture is drawn from the SVG at the size of the shown pixmap and compared in
    // one pixel format, so the check does not depend on the icon size the box uses.
    QCOMPARE(shownPicture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             DrawnFromSvg(QStringLiteral(":/desktop/pictures/message-%1.svg").arg(pictures.value(icon)),
                          shownPicture.size()));
    QCOMPARE(text, QStringLiteral("Zeile 1\nZeile 2\nZeile 3")); // shown on three lines
    QVERIFY(defaultButton);
    QCOMPARE(defaultButton, expectedDefault);
}

void TestDialogFacades::closedYesNoBoxIsNo()
{
    // reject is the path of closing the box without a button; askYesNo gives false even though its
    // default argument is true.
    whenShown<QMessageBox>([](QMessageBox* box) { box->reject(); });
    QVERIFY(!MessageBoxes::askYesNo(nullptr, QStringLiteral("Wirklich?"), true));
}

void TestDialogFacades::detailsFollowSmaller()
{
    // Starting from PlainText means the later check passes only if the box really switched to rich
    // text.
    Qt::TextFormat format = Qt::PlainText;
    QString text;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        format = box->textFormat();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The last argument is the details text. Both parts carry <, >, & and \r\n, so the checks
    // below show they are escaped and their line ends converted.
    MessageBoxes::show(nullptr, MessageIcon::Error,
                       QStringLiteral("Was geschah <und> was tun.\r\nZweite Zeile"),
                       MessageBoxes::Buttons::Ok, MessageBoxes::Answer::Ok,
                       QStringLiteral("FtpPutFile error code: 12003 Message: x\r\n553 Nein & <nie>"));

    QCOMPARE(format, Qt::RichText);
    // The rich text is parsed back into a document, so content and font size are checked without
    // depending on the exact HTML produced.
    QTextDocument shown;
    shown.setHtml(text);
    // Both parts, word for word, the details on their own lines.
    QCOMPARE(shown.toPlainText(),
             QStringLiteral("Was geschah <und> was tun.\nZweite Zeile\n"
                            "FtpPutFile error code: 12003 Message: x\n553 Nein & <nie>"));
    // The details in a smaller font than the text.
    const auto sizeOf = [&](const QString& part) {
        // find selects the first match; its character format holds the size adjustment, 0 at
        // normal size and negative when smaller.
        QTextCursor found = shown.find(part);
        return found.charFormat().property(QTextFormat::FontSizeAdjustment).toInt();
    };
    QCOMPARE(sizeOf(QStringLiteral("was tun")), 0);
    QVERIFY(sizeOf(QStringLiteral("error code")) < 0);
    QVERIFY(sizeOf(QStringLiteral("Nein & <nie>")) < 0);
}

void TestDialogFacades::automaticAnswersAreQueuedAndRecorded()
{
    // With automatic answering on, askYesNo opens no dialog and takes its answer from the queue.
    MessageBoxes::setAnsweringAutomatically(true);
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::No);
    QVERIFY(!MessageBoxes::askYesNo(nullptr, QStringLiteral("Erste Frage"), true));
    // An empty queue gives the default button.
    QVERIFY(MessageBoxes::askYesNo(nullptr, QStringLiteral("Zweite Frage"), true));
    // takeShown hands back the recorded boxes and empties the record. Answering is switched off
    // before the checks, so a failing comparison still leaves real dialogs for the tests that
    // follow.
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    MessageBoxes::setAnsweringAutomatically(false);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Erste Frage"));
    QCOMPARE(shown[1].icon, MessageIcon::Question);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestDialogFacades::openDialogAdmitsExistingFilesOnly()
{
    // The file must exist on disk, because the open dialog's file mode admits only existing files.
    TempTree tree;
    const QString existing = tree.file(QStringLiteral("Kunde.ftplw"));
    // The checks on the dialog below show the field order: kind, title, preselected file, start
    // folder, name filter and default suffix.
    FileDialogs::Request request{FileDialogs::Kind::Open,
                                 QStringLiteral("Titel laden"),
                                 existing,
                                 tree.root(),
                                 QStringLiteral("FTP-Ladewart-Dateien (*.ftplw)"),
                                 QStringLiteral("ftplw")};
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Titel laden"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters(), QStringList{"FTP-Ladewart-Dateien (*.ftplw)"});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("ftplw"));
        QCOMPARE(dialog->selectedFiles(), QStringList{existing});
        // accept is called by name, so QFileDialog's own accept runs and checks the selection
        // against the file mode before closing.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(FileDialogs::choose(nullptr, request), existing);
}

void TestDialogFacades::saveDialogAsksNothingBeforeOverwriting()
{
    TempTree tree;
    const QString existing = tree.file(QStringLiteral("Kunde.ftplw"));
    FileDialogs::Request request{FileDialogs::Kind::Save,
                                 QStringLiteral("Titel speichern"),
                                 existing,
                                 tree.root(),
                                 QStringLiteral("FTP-Ladewart-Dateien (*.ftplw)"),
                                 QStringLiteral("ftplw")};
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // With this option set, accepting the existing file raises no second modal question that
        // would block the test.
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(FileDialogs::choose(nullptr, request), existing);
}

void TestDialogFacades::nameTypedWithoutExtensionGetsIt()
{
    TempTree tree;
    FileDialogs::Request request{FileDialogs::Kind::Save,
                                 QStringLiteral("Titel speichern"),
                                 tree.path(QStringLiteral("Unbenannte FTP-Einstellung.ftplw")),
                                 tree.root(),
                                 QStringLiteral("FTP-Ladewart-Dateien (*.ftplw)"),
                                 QStringLiteral("ftplw")};
    whenShown<QFileDialog>([](QFileDialog* dialog) {
        // The lookup by object name works only on Qt's widget-based file dialog; if no such field
        // is found, the check fails.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("Kunde B"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // "Kunde B" was typed without an extension; the dialog appends the default suffix and keeps
    // the start folder.
    QCOMPARE(FileDialogs::choose(nullptr, request), tree.path(QStringLiteral("Kunde B.ftplw")));
}

void TestDialogFacades::cancelledFileDialogGivesEmptyText()
{
    TempTree tree;
    FileDialogs::Request request{FileDialogs::Kind::Save,
                                 QStringLiteral("Titel"),
                                 tree.path(QStringLiteral("neu.ftplw")),
                                 tree.root(),
                                 QStringLiteral("FTP-Ladewart-Dateien (*.ftplw)"),
                                 QStringLiteral("ftplw")};
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected file dialog makes choose return an empty string.
    QVERIFY(FileDialogs::choose(nullptr, request).isEmpty());
}

void TestDialogFacades::folderDialogShowsThePromptInside()
{
    TempTree tree;
    const QString folder = tree.folder(QStringLiteral("Web"));
    const QString prompt = QStringLiteral("Bitte geben Sie hier den Ordner an.");
    QString shownPrompt;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // The prompt counts only if the label exists and is visible; otherwise shownPrompt stays
        // empty and the final comparison fails.
        const auto* text = dialog->findChild<QLabel*>(QStringLiteral("FolderPrompt"));
        shownPrompt = text && text->isVisible() ? text->text() : QString();
        dialog->selectFile(folder);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    DialogFolderPicker picker;
    // PickFolder gets the prompt and the tree root as its start folder, and returns the folder
    // selected in the dialog.
    QCOMPARE(picker.PickFolder(nullptr, prompt, tree.root()), folder);
    QCOMPARE(shownPrompt, prompt);
}

QTEST_MAIN(TestDialogFacades)
#include "test_dialog_facades.moc"
