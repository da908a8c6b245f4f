#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace halvane {

class SettingsSection;

// A grouped settings form: sections stacked with the standard margin around them, scrolling vertically when the
// tab's content is taller than the window.
class SettingsForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    SettingsSection *addSection(const QString &header = QString());
    void addWidget(QWidget *widget);
    // Pushes what follows to the bottom.
    void addStretch();
    QWidget *content() const { return widget(); }

private:
    QVBoxLayout *m_column;
};

} // namespace halvane
