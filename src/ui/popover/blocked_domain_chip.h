#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class HoverFeedback;
class PlainButton;

// One blocked site in the editor: the domain and a remove button on an orange capsule. The button is always there
// and always works; it brightens under the pointer.
class BlockedDomainChip final : public QWidget {
    Q_OBJECT
public:
    BlockedDomainChip(const QString &domain, std::function<void()> onRemove, QWidget *parent = nullptr);
    QString domain() const { return m_domain; }
    PlainButton *removeButton() const { return m_remove; }
    HoverFeedback *hover() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_domain;
    HoverFeedback *m_hover;
    PlainButton *m_remove;
};

} // namespace halvane
