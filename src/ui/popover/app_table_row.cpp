#include "ui/popover/app_table_row.h"

#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>

namespace halvane {

PlainButton *AppTableRow::create(const QString &name, bool isAllowed, std::function<void()> onTap, QWidget *parent) {
    auto *row = new PlainButton(parent);
    row->setAccessibleName(name);
    // The colour of the column the application would move to.
    const QColor target = isAllowed ? theme::red(row) : theme::green(row);
    row->setCardLook({Qt::transparent}, {theme::withAlpha(target, 0.15)}, 0);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(theme::standardSpacing);
    auto *label = new ElidedLabel(name, theme::TextStyle::caption, row);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    auto *arrow = new SymbolView(isAllowed ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"), QColor(),
                                 theme::pixelSize(theme::TextStyle::caption2), row);
    arrow->setHierarchy(theme::Hierarchy::tertiary);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setSymbolOpacity(0);
    layout->addWidget(arrow);
    QObject::connect(row->hover(), &HoverFeedback::hoveredChanged, arrow,
                     [arrow](bool hovered) { arrow->setSymbolOpacity(hovered ? 1 : 0); });
    QObject::connect(row, &QAbstractButton::clicked, row, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return row;
}

} // namespace halvane
