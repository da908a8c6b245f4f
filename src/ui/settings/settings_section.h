#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace halvane {

class ElidedLabel;
class ToggleSwitch;

// One section of a grouped settings form: an optional header above a rounded box whose rows are divided by
// hairlines, and an optional footer under it.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &header = QString(), QWidget *parent = nullptr);

    // Adds a row to the box; hidden rows take no place and draw no divider.
    void addRow(QWidget *row);
    // Sets the footer's text; the first call adds the footer.
    void setFooter(const QString &text);
    QLabel *footer() const { return m_footer; }

    // A row of a title and a switch at the trailing edge (tinted cyan, as every switch of the settings).
    static QWidget *toggleRow(const QString &title, ToggleSwitch *toggle, QWidget *below = nullptr);
    // A caption in the secondary colour that wraps.
    static QWidget *captionText(const QString &text);
    // A row's inner margins, so custom rows line up with the built ones.
    static QMargins rowMargins();

    QWidget *box() const { return m_box; }

private:
    QVBoxLayout *m_rows;
    QWidget *m_box;
    QVBoxLayout *m_outer;
    QLabel *m_footer = nullptr;
};

} // namespace halvane
