// Message boxes with the program's title and an icon, and below the text, smaller, details for the
// expert where there are any. Tests switch to automatic answers: nothing is
// shown, queued answers (or the default button) come back, and every box is recorded.
#pragma once

#include "engine/UserInterface.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace ladewart {

class MessageBoxes
{
public:
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        SaveDiscardCancel // "Speichern", "Verwerfen", "Abbrechen"
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No,
        Save,
        Discard
    };

    struct Shown
    {
        MessageIcon icon;
        QString text;
        Buttons buttons;
        Answer defaultAnswer;
        QString details;
    };

    // "FTP-Ladewart", the title of every box.
    static QString Title();

    // A modal box; returns the button chosen (closing the box counts as Cancel or No).
    static Answer show(QWidget* parent, MessageIcon icon, const QString& text, Buttons buttons,
                       Answer defaultAnswer, const QString& details = {});

    static void information(QWidget* parent, const QString& text);
    static bool askYesNo(QWidget* parent, const QString& text, bool yesIsDefault);
    static bool askOkCancel(QWidget* parent, const QString& text);

    // Answers every box still open as its close button would (Cancel, No for a question), so
    // that code waiting for an answer can return; for leaving the program.
    static void closeOpen();

    // Test seam.
    static void setAnsweringAutomatically(bool on);
    static void enqueueAnswer(Answer answer);
    static QList<Shown> takeShown();
    // Runs as each box comes up, before its answer is known (empty: nothing runs).
    static void setWhenShown(std::function<void(const Shown&)> hook);
};

} // namespace ladewart
