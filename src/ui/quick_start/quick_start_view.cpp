#include "ui/quick_start/quick_start_view.h"

#include "ui/common/dive_status_view.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

QuickStartView::QuickStartView(DiveManager &engine, std::function<void()> onDismiss,
                               std::function<void(const DiveMode &)> onStartSavedSession, QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)), m_onStartSavedSession(std::move(onStartSavedSession)) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new DiveStatusView(engine, this));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("dismissButton"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QuickStartView::dismiss);
}

void QuickStartView::dismiss() {
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace halvane
