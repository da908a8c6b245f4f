#pragma once

#include <QWidget>

class QLineEdit;

namespace halvane {

// The field in which a new subtask is typed, inset to where the subtask titles above it start. Return and Tab
// submit a text that is not blank and are swallowed either way; Escape cancels.
class SubtaskInputField final : public QWidget {
    Q_OBJECT

public:
    explicit SubtaskInputField(QWidget *parent = nullptr);

    QString text() const;
    // Leaves the field alone when the text is already the same, so typing is not disturbed.
    void setText(const QString &text);
    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void submitted();
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
};

} // namespace halvane
