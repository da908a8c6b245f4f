/*
 * Builds one saved-session row as a PlainButton: a bookmark badge, the session's name over its
 * duration, tab and depth facts, then a trash button and a chevron. Clicking the row calls
 * onSelect. The trash button's opacity and clickability follow the hover progress of the row, so
 * it can only be pressed while the pointer is mostly over the card. Pressing it opens a
 * window-modal confirmation, one at a time; only Delete runs onDelete, and that call is queued so
 * it runs after the alert has closed.
 */
#include "ui/main_window/main_window_saved_session_card.h"

#include "session/depth_level.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/main_window/main_window_circle_symbol.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

// onDelete is kept as a member because the alert calls it later; onSelect is only needed by the
// click handler and moves into it.
MainWindowSavedSessionCard::MainWindowSavedSessionCard(const DiveMode &session, std::function<void()> onSelect,
                                           std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), m_session(session), m_onDelete(std::move(onDelete)),
      m_button(new PlainButton(this, HoverFeedback::Transition::easeInOut)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);

    m_button->setObjectName(QStringLiteral("savedSessionCard"));
    m_button->setAccessibleName(session.name);
    m_button->setCursor(Qt::PointingHandCursor);
    // As wide as the row gives, never wider: the texts elide.
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(16);
    auto *badge = new MainWindowCircleSymbol(QStringLiteral("bookmark.fill"), QColor(), QColor(), 44,
                                             theme::pixelSize(theme::TextStyle::title3));
    row->addWidget(badge);
    // Card look and badge colours are recomputed from the current cyan on each appearance change.
    theme::followAppearance(this, [this, badge] {
        const QColor cyan = theme::cyan(this);
        m_button->setCardLook({theme::withAlpha(cyan, 0.03), theme::withAlpha(cyan, 0.2)},
                              {theme::withAlpha(cyan, 0.08), theme::withAlpha(cyan, 0.2)}, 10);
        badge->setColors(cyan, theme::withAlpha(cyan, 0.2));
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(session.name, theme::TextStyle::subheadline);
    name->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    texts->addStretch(1);
    texts->addWidget(name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    const auto fact = [](const QString &symbol, const QString &text) {
        return window_parts::iconLabel(symbol, text, theme::TextStyle::caption2, theme::Hierarchy::tertiary);
    };
    facts->addWidget(fact(QStringLiteral("clock"), MainWindowSurfaceModel::savedCardDuration(session)));
    facts->addWidget(fact(QStringLiteral("square.stack"), MainWindowSurfaceModel::tabText(session)));
    facts->addWidget(fact(QStringLiteral("arrow.down"), displayName(session.depth)));
    facts->addStretch(1);
    texts->addLayout(facts);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // Given no parent here; adding it to the row reparents it under the button.
    m_trash = window_parts::symbolButton(QStringLiteral("trash"),
                                 [](const QWidget *w) { return theme::withAlpha(theme::red(w), 0.7); },
                                 theme::pixelSize(theme::TextStyle::caption), QStringLiteral("Delete session"));
    m_trash->setObjectName(QStringLiteral("trashButton"));
    row->addWidget(m_trash);
    auto *chevron =
        new SymbolView(QStringLiteral("chevron.right"), QColor(), theme::pixelSize(theme::TextStyle::caption));
    theme::followAppearance(chevron, [chevron] { chevron->setColor(theme::withAlpha(theme::gray(chevron), 0.5)); });
    // Clicks on the chevron fall through to the card's button.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);

    // Starting at zero progress keeps the trash invisible and unclickable until the first hover.
    showTrash(0);
    connect(m_button->hover(), &HoverFeedback::progressChanged, this, &MainWindowSavedSessionCard::showTrash);
    connect(m_trash, &QAbstractButton::clicked, this, &MainWindowSavedSessionCard::confirmDelete);
    connect(m_button, &QAbstractButton::clicked, this, [onSelect = std::move(onSelect)] {
        if (onSelect)
            onSelect();
    });
}

void MainWindowSavedSessionCard::showTrash(qreal progress) {
    // Transparent means not clickable either.
    window_parts::buttonSymbol(m_trash)->setSymbolOpacity(progress);
    // Halfway is the threshold: at progress 0.3 the trash is drawn at 30% opacity but disabled and
    // lets clicks through to the card; at 0.6 it is enabled and takes them.
    m_trash->setEnabled(progress > 0.5);
    m_trash->setAttribute(Qt::WA_TransparentForMouseEvents, progress <= 0.5);
}

void MainWindowSavedSessionCard::confirmDelete() {
    // While an alert is held, further trash clicks open no second one.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(QMessageBox::NoIcon, MainWindowSurfaceModel::deleteTitle(),
                                  MainWindowSurfaceModel::deleteMessage(m_session.name), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("deleteAlert"));
    alert->setTextFormat(Qt::PlainText);
    // The alert deletes itself when closed, so the card keeps no ownership of it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    remove->setObjectName(QStringLiteral("deleteButton"));
    // Cancel is both default and escape, so Return or Esc never deletes.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Only a click on the Delete button itself counts; Cancel, Esc or closing the window does
    // nothing.
    connect(alert, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *clicked) {
        // After the alert has closed: the deletion rebuilds the list this card belongs to.
        if (clicked == remove && m_onDelete)
            QMetaObject::invokeMethod(
                this, [this] { m_onDelete(); }, Qt::QueuedConnection);
    });
    m_alert = alert;
    // open() returns at once and shows the alert window-modal; the choice arrives through
    // buttonClicked.
    alert->open();
}

} // namespace halvane
