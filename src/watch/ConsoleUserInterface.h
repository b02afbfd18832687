// The engine's front end on a console: status texts on stdout, messages on stderr, no questions.
#pragma once

#include "engine/UserInterface.h"

namespace ladewart {

class ConsoleUserInterface final : public UserInterface
{
public:
    void showMessage(MessageIcon icon, const QString& text) override;
    // Nobody is there to answer, so the answer is No.
    bool askYesNo(const QString& text, bool yesIsDefault) override;
    bool askWithDetails(MessageIcon icon, const QString& text, const QString& details) override;
    // The sentence, then the technical text as the log has it.
    void showError(const QString& text, const QString& technical) override;
    void showMainWindow() override {}
    void setStatusBarText(const QString& text) override;
    void setWatchControlsEnabled(bool) override {}

    // A line on stdout behind date and time, like the status texts.
    void showNote(const QString& text);
};

} // namespace ladewart
