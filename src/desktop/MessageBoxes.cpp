/*
 * Routes every box through show(), which either builds a QMessageBox or, in test mode, answers
 * without showing anything. The test state lives in one process-wide AutomaticAnswers reached
 * through Automatic(): it records each request, runs an optional hook, and returns queued answers
 * first in, first out, with the default answer once the queue is empty. A real box gets the
 * product title, an SVG picture sized for its screen and optional smaller rich-text details, and
 * Qt's button code is mapped back to an Answer. closeOpen finds the boxes by the object name that
 * show() gives them.
 */
#include "desktop/MessageBoxes.h"

#include "util/ProductInfo.h"
#include "util/TextHelpers.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QQueue>
#include <QStyle>
#include <QSvgRenderer>

#include <utility>

namespace ladewart {

namespace {

// Marks the boxes made here, so closeOpen ends these boxes and leaves other message boxes alone.
const QString BoxName = QStringLiteral("LadewartMessageBox");

// State of the test mode, shared by the whole process. It stays off until
// setAnsweringAutomatically(true).
struct AutomaticAnswers
{
    bool on = false;
    QQueue<MessageBoxes::Answer> queued;
    QList<MessageBoxes::Shown> shown;
    std::function<void(const MessageBoxes::Shown&)> whenShown;
};

// A function-local static, created on first use.
AutomaticAnswers& Automatic()
{
    static AutomaticAnswers answers;
    return answers;
}

// Information, and any value not listed, use the information picture.
QString PictureFile(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Question:
        return QStringLiteral(":/desktop/pictures/message-question.svg");
    case MessageIcon::Warning:
        return QStringLiteral(":/desktop/pictures/message-warning.svg");
    case MessageIcon::Error:
        return QStringLiteral(":/desktop/pictures/message-error.svg");
    case MessageIcon::Information:
        break;
    }
    return QStringLiteral(":/desktop/pictures/message-information.svg");
}

// Drawn from SVG for the box's screen: the style's standard icons are pictures of one size that
// blur when a scale factor enlarges them.
QPixmap BoxPicture(MessageIcon icon, const QMessageBox& box)
{
    // The side comes from the style's message-box icon size for this box. Side 32 at ratio 1.5
    // gives a 48×48 pixmap, which setDevicePixelRatio lays out as 32 logical pixels.
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const qreal ratio = box.devicePixelRatio();
    QPixmap picture(QSize(side, side) * ratio);
    // The transparent fill keeps uninitialised pixels from showing around the SVG's shapes.
    picture.fill(Qt::transparent);
    QSvgRenderer svg(PictureFile(icon));
    QPainter painter(&picture);
    svg.render(&painter);
    painter.end();
    picture.setDevicePixelRatio(ratio);
    return picture;
}

// Plain text as rich text, with its line breaks.
QString Html(const QString& text)
{
    // Escaping comes before the newline replacement, so the inserted <br> tags are not escaped
    // themselves.
    return WithLineFeeds(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QMessageBox::StandardButton BoxButton(MessageBoxes::Answer answer)
{
    switch (answer) {
    case MessageBoxes::Answer::Cancel:
        return QMessageBox::Cancel;
    case MessageBoxes::Answer::Yes:
        return QMessageBox::Yes;
    case MessageBoxes::Answer::No:
        return QMessageBox::No;
    case MessageBoxes::Answer::Save:
        return QMessageBox::Save;
    case MessageBoxes::Answer::Discard:
        return QMessageBox::Discard;
    case MessageBoxes::Answer::Ok:
        break;
    }
    // Ok, and any unlisted value, become the Ok button.
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons BoxButtons(MessageBoxes::Buttons buttons)
{
    switch (buttons) {
    case MessageBoxes::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxes::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxes::Buttons::SaveDiscardCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    case MessageBoxes::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// Takes an int because exec() returns one. Cancel, and any code not listed, map to Cancel.
MessageBoxes::Answer AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageBoxes::Answer::Ok;
    case QMessageBox::Yes:
        return MessageBoxes::Answer::Yes;
    case QMessageBox::No:
        return MessageBoxes::Answer::No;
    case QMessageBox::Save:
        return MessageBoxes::Answer::Save;
    case QMessageBox::Discard:
        return MessageBoxes::Answer::Discard;
    default:
        return MessageBoxes::Answer::Cancel;
    }
}

} // namespace

QString MessageBoxes::Title()
{
    return ProductTitle();
}

MessageBoxes::Answer MessageBoxes::show(QWidget* parent, MessageIcon icon, const QString& text,
                                        Buttons buttons, Answer defaultAnswer, const QString& details)
{
    AutomaticAnswers& automatic = Automatic();
    // In test mode no widget is created and parent goes unused.
    if (automatic.on) {
        const Shown shown{icon, text, buttons, defaultAnswer, details};
        automatic.shown.append(shown);
        if (automatic.whenShown)
            automatic.whenShown(shown);
        // Each box consumes at most one queued answer.
        return automatic.queued.isEmpty() ? defaultAnswer : automatic.queued.dequeue();
    }
    // NoIcon here, because the picture is set below from the box's own style and screen.
    QMessageBox box(QMessageBox::NoIcon, Title(), WithLineFeeds(text), BoxButtons(buttons), parent);
    box.setObjectName(BoxName);
    // Details switch the whole box to rich text, so text and details are both escaped through
    // Html.
    if (!details.isEmpty()) {
        box.setTextFormat(Qt::RichText);
        box.setText(Html(text) + QStringLiteral("<p><small>") + Html(details) +
                    QStringLiteral("</small></p>"));
    }
    // The picture is drawn after the box exists, because its size and ratio are read from the box.
    box.setIconPixmap(BoxPicture(icon, box));
    box.setDefaultButton(BoxButton(defaultAnswer));
    if (buttons == Buttons::SaveDiscardCancel) {
        // Named here: some desktops' themes call "Discard" "Close without Saving", which fits no question of
        // ours.
        box.button(QMessageBox::Save)->setText(QStringLiteral("Speichern"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Verwerfen"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    }
    // exec() runs a nested event loop until a button is pressed or done() is called; closeOpen's
    // done(Cancel) ends up here as Cancel.
    const Answer answer = AnswerOf(box.exec());
    // Closing a Yes/No box by its close button is a No, never a Cancel nobody offered.
    return (buttons == Buttons::YesNo && answer == Answer::Cancel) ? Answer::No : answer;
}

void MessageBoxes::information(QWidget* parent, const QString& text)
{
    show(parent, MessageIcon::Information, text, Buttons::Ok, Answer::Ok);
}

bool MessageBoxes::askYesNo(QWidget* parent, const QString& text, bool yesIsDefault)
{
    // With yesIsDefault false, No is the default. A closed box counts as No, so the result is
    // false.
    return show(parent, MessageIcon::Question, text, Buttons::YesNo,
                yesIsDefault ? Answer::Yes : Answer::No) == Answer::Yes;
}

bool MessageBoxes::askOkCancel(QWidget* parent, const QString& text)
{
    // A press on Cancel or closing the box gives false.
    return show(parent, MessageIcon::Information, text, Buttons::OkCancel, Answer::Ok) == Answer::Ok;
}

void MessageBoxes::closeOpen()
{
    // Top-level widgets are windows, which includes dialogs created with a parent.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // done(Cancel) makes the pending exec() in show() return Cancel, which show() turns into
        // No for a Yes/No box.
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->objectName() == BoxName)
            box->done(QMessageBox::Cancel);
    }
}

void MessageBoxes::setAnsweringAutomatically(bool on)
{
    // Leaves the queue and the record as they are; answers queued earlier survive the switch.
    Automatic().on = on;
}

void MessageBoxes::enqueueAnswer(Answer answer)
{
    Automatic().queued.enqueue(answer);
}

QList<MessageBoxes::Shown> MessageBoxes::takeShown()
{
    // Returns the record and leaves it empty, so each call sees only the boxes since the last
    // call.
    return std::exchange(Automatic().shown, {});
}

void MessageBoxes::setWhenShown(std::function<void(const Shown&)> hook)
{
    // An empty function clears the hook; show() checks for one before calling it.
    Automatic().whenShown = std::move(hook);
}

} // namespace ladewart
