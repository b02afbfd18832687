// A UserInterface for engine tests: records everything shown, in order, and answers questions
// from a queue of prepared answers (No when the queue is empty).
#pragma once

#include "engine/UserInterface.h"
#include "engine/WatchStatus.h"

#include <QList>
#include <QMetaEnum>
#include <QStringList>

#include <functional>

namespace ladewart::test {

class RecordingUserInterface final : public UserInterface
{
public:
    struct Message
    {
        MessageIcon icon;
        QString text;
        QString details; // the smaller text below it
    };
    void showMessage(MessageIcon icon, const QString& text) override { showDetailed(icon, text, {}); }
    void showError(const QString& text, const QString& technical) override
    {
        showDetailed(MessageIcon::Error, text, technical);
    }
    bool askYesNo(const QString& text, bool yesIsDefault) override
    {
        return ask(MessageIcon::Question, text, {}, yesIsDefault);
    }
    bool askWithDetails(MessageIcon icon, const QString& text, const QString& details) override
    {
        return ask(icon, text, details, false);
    }
    void showMainWindow() override
    {
        ++mainWindowShown;
        events.append(QStringLiteral("showMainWindow"));
    }
    void setStatusBarText(const QString& text) override
    {
        statusBarTexts.append(text);
        events.append(QStringLiteral("statusBar"));
        if (onStatusBarText)
            onStatusBarText(text);
    }
    void setWatchControlsEnabled(bool enabled) override
    {
        controlsEnabled.append(enabled);
        if (onWatchControlsEnabled)
            onWatchControlsEnabled(enabled);
    }

    // Fed from the engine's statusChanged by the rigs.
    void recordStatus(WatchStatus status)
    {
        statuses.append(status);
        events.append(QStringLiteral("status ") +
                      QString::fromLatin1(QMetaEnum::fromType<WatchStatus>().valueToKey(int(status))));
    }

    void clear()
    {
        messages.clear();
        questions.clear();
        questionDefaults.clear();
        questionIcons.clear();
        questionDetails.clear();
        mainWindowShown = 0;
        statusBarTexts.clear();
        statuses.clear();
        controlsEnabled.clear();
        events.clear();
    }

    QList<Message> messages;
    QStringList questions;
    QList<bool> questionDefaults;
    QList<MessageIcon> questionIcons;
    QStringList questionDetails;
    QList<bool> answers; // next answers to askYesNo, first first
    int mainWindowShown = 0;
    QStringList statusBarTexts;
    QList<WatchStatus> statuses;
    QList<bool> controlsEnabled;
    QStringList events; // everything above, in the order it happened

    // Runs inside setStatusBarText, that is in the middle of a transfer job.
    std::function<void(const QString&)> onStatusBarText;
    // Runs while a message box would be open.
    std::function<void()> onMessage;
    // Runs when the monitoring switches are disabled around the baseline scan, and enabled again.
    std::function<void(bool)> onWatchControlsEnabled;

private:
    void showDetailed(MessageIcon icon, const QString& text, const QString& details)
    {
        messages.append({icon, text, details});
        events.append(QStringLiteral("message"));
        if (onMessage)
            onMessage();
    }
    bool ask(MessageIcon icon, const QString& text, const QString& details, bool yesIsDefault)
    {
        questions.append(text);
        questionDefaults.append(yesIsDefault);
        questionIcons.append(icon);
        questionDetails.append(details);
        events.append(QStringLiteral("question"));
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};

} // namespace ladewart::test
