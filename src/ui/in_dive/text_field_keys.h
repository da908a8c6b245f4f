#pragma once

#include <QString>

#include <functional>

namespace halvane {

// What Return, Tab and Escape do in the checklist's two text fields, apart from the widgets. Each answers whether it
// handled the key; a handled key goes no further (Return inserts nothing, Tab does not move the focus).
namespace text_field_keys {

enum class Key { returnKey, tab, escape, other };

// The new-subtask field: Return and Tab submit a text that is not blank and are swallowed either way; Escape
// cancels.
bool subtaskInput(Key key, const QString &text, const std::function<void()> &onSubmit,
                  const std::function<void()> &onCancel);

// The new-task field: Return always submits (the caller decides what a blank submit means); Tab submits a text that
// is not blank and is otherwise left to the window, so an empty field is no trap for the keyboard; Escape is left to
// the field.
bool focusableField(Key key, const QString &text, const std::function<void()> &onSubmit);

// Spaces and tabs off both ends; line breaks stay.
QString trimSpacesAndTabs(const QString &text);

} // namespace text_field_keys

} // namespace halvane
