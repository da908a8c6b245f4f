/*
 * Wraps a frameless, transparent single-line editor in an inset row and re-emits its user edits as
 * textEdited. The row forwards keyboard focus to the editor. An event filter on the editor turns
 * Return, Enter, Tab and Escape into submitted or cancelled through text_field_keys::subtaskInput.
 * Callers keep the text in sync through setText.
 */
#include "ui/in_dive/subtask_input_field.h"

#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/text_field_keys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace halvane {

SubtaskInputField::SubtaskInputField(QWidget *parent) : QWidget(parent), m_field(new QLineEdit) {
    m_field->setPlaceholderText(QStringLiteral("Add subtask..."));
    m_field->setObjectName(QStringLiteral("newSubtaskField"));
    m_field->setFrame(false);
    m_field->setFont(theme::systemFont(12));
    // Click focus only, so Tab moving through the window does not land here; focus given to the
    // row itself still reaches the line through the proxy below.
    m_field->setFocusPolicy(Qt::ClickFocus);
    QPalette colors = m_field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, in_dive_colors::white(1));
    colors.setColor(QPalette::PlaceholderText, in_dive_colors::white(0.5));
    m_field->setPalette(colors);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(30, 6, 30, 6);
    layout->addWidget(m_field);
    m_field->installEventFilter(this);
    // Focusing the row's field from the keyboard ("+" on a task) types into the line.
    setFocusProxy(m_field);
    // QLineEdit emits textEdited only for user edits, so a setText from outside never echoes back
    // through this signal.
    connect(m_field, &QLineEdit::textEdited, this, &SubtaskInputField::textEdited);
}

QString SubtaskInputField::text() const {
    return m_field->text();
}

void SubtaskInputField::setText(const QString &text) {
    // QLineEdit::setText moves the cursor to the end, so writing back the same text while the user
    // types would jump the cursor.
    if (m_field->text() != text)
        m_field->setText(text);
}

bool SubtaskInputField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        text_field_keys::Key which = text_field_keys::Key::other;
        // Keypad Enter arrives with KeypadModifier set, so that modifier is accepted alongside
        // none; a key pressed with Shift, Control or similar stays `other`.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                which = text_field_keys::Key::returnKey;
            else if (key->key() == Qt::Key_Tab)
                which = text_field_keys::Key::tab;
            else if (key->key() == Qt::Key_Escape)
                which = text_field_keys::Key::escape;
        }
        // Handling is delegated with the current text and the two emits as callbacks; when it
        // reports the key handled, the event is swallowed and the line never sees it.
        if (text_field_keys::subtaskInput(
                which, m_field->text(), [this] { Q_EMIT submitted(); }, [this] { Q_EMIT cancelled(); }))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
