// The text fields of the settings as the user edits them, for the checks that run when one is left.
#pragma once

#include <QString>

namespace ladewart {

class EntryFields
{
public:
    virtual ~EntryFields() = default;

    // Replaces the field's text as one edit that Ctrl+Z takes back.
    virtual void replaceText(int index, const QString& text) = 0;
    // Puts the keyboard focus into the field.
    virtual void focusField(int index) = 0;
};

} // namespace ladewart
