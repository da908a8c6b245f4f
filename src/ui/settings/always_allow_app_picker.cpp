/*
 * A modal, fixed-size sheet that lists the model's filtered apps, with a search field above them;
 * each row has an "Add" button or a green check. Typing goes to the model through textEdited. The
 * model's search, installed-apps and allowed signals all lead to rebuildRows, which throws every
 * row away and builds them again. "Add" calls the model's addApp at once. The model reports the
 * stored change as allowedChanged, and the rebuild then shows the check in place of the button.
 * Each row is found again by its object name, which holds the app id. The Tab chain runs Done, the
 * search field, then the rows' "Add" buttons in order.
 */
#include "ui/settings/always_allow_app_picker.h"

#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/settings/always_allow_app_picker_model.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

AlwaysAllowAppPicker::AlwaysAllowAppPicker(AlwaysAllowAppPickerModel &model, QWidget *parent)
    : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("Add Always-Allowed App"));
    // WindowModal blocks input only to the parent window and its ancestors, not to the whole
    // application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(400, 400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                               theme::standardPadding);
    header->addWidget(new ElidedLabel(QStringLiteral("Add Always-Allowed App"), theme::TextStyle::headline, this), 1);
    m_done = new KitButton(QStringLiteral("Done"), ButtonStyle::bordered, this);
    header->addWidget(m_done);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, theme::standardSpacing);
    m_search = new TextField(QStringLiteral("Search apps..."), this);
    m_search->setLeadingSymbol(QStringLiteral("magnifyingglass"));
    m_search->setFixedHeight(28);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own (it shows no focus): Tab goes from the field to the rows' "Add" buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBar::install(scroll, SlimScrollBar::windowLook);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, theme::standardPadding);
    m_rows->setSpacing(0);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    connect(m_done, &KitButton::clicked, this, &QDialog::accept);
    // textEdited fires only on the user's edits, not on setText, so the setText in the
    // searchTextChanged handler below cannot loop back into the model.
    connect(m_search, &QLineEdit::textEdited, &m_model, &AlwaysAllowAppPickerModel::setSearchText);
    // Return in the field adds the app the search has narrowed down to, when only one is left to add.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QStringList addable = addableBundleIDs();
        if (addable.size() == 1)
            m_model.addApp(addable.first());
    });
    connect(&m_model, &AlwaysAllowAppPickerModel::searchTextChanged, this, [this] {
        // Skips setText when the change came from this field, which would otherwise reset the text
        // the user is typing.
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        rebuildRows();
    });
    connect(&m_model, &AlwaysAllowAppPickerModel::installedAppsChanged, this, &AlwaysAllowAppPicker::rebuildRows);
    connect(&m_model, &AlwaysAllowAppPickerModel::allowedChanged, this, &AlwaysAllowAppPicker::rebuildRows);
}

void AlwaysAllowAppPicker::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Each showing: an empty search, a fresh scan, in front, and the field takes the keys without a click.
    m_model.prepareForShowing();
    raise();
    activateWindow();
    // The focus is set after a short delay through Motion::after, not at once.
    Motion::after(this, 0.1, [this] { m_search->setFocus(Qt::OtherFocusReason); });
}

// Order follows filteredApps, so the result matches the rows top to bottom.
QStringList AlwaysAllowAppPicker::addableBundleIDs() const {
    const QSet<QString> allowed = m_model.allowedBundleIDs();
    QStringList addable;
    for (const AlwaysAllowAppPickerModel::InstalledAppInfo &app : m_model.filteredApps())
        if (!allowed.contains(app.appId))
            addable.append(app.appId);
    return addable;
}

void AlwaysAllowAppPicker::rebuildRows() {
    // An app added from the keyboard hands the focus on to the next "Add" below it.
    qsizetype keyboardRow = -1;
    // Only a focused "Add" that draws its focus ring counts as a keyboard addition. Its row's
    // object name is the app id, and its index in the old m_shown is where the hand-off starts.
    // Done is the dialog's own child, so it matches no row and gives -1.
    if (auto *focused = qobject_cast<KitButton *>(focusWidget()); focused && focused->showsFocusRing())
        keyboardRow = m_shown.indexOf(focused->parentWidget() ? focused->parentWidget()->objectName() : QString());
    // The rebuild can run inside an "Add" button's own clicked signal (addApp → allowedChanged).
    // So widgets are hidden and deleted later, not destroyed while their signal is still running.
    // The stretch item has no widget and is only deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_shown.clear();
    const QSet<QString> allowed = m_model.allowedBundleIDs();
    for (const AlwaysAllowAppPickerModel::InstalledAppInfo &app : m_model.filteredApps()) {
        auto *row = new QWidget(m_list);
        // addButtonFor and the focus hand-off find the row again by this name.
        row->setObjectName(app.appId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(theme::standardSpacing);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ElidedLabel(app.name, theme::TextStyle::subheadline, row));
        auto *id = new ElidedLabel(app.shownId, theme::TextStyle::caption, row);
        id->setHierarchy(theme::Hierarchy::secondary);
        texts->addWidget(id);
        line->addLayout(texts, 1);
        if (allowed.contains(app.appId)) {
            line->addWidget(
                new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green, 15, row));
        } else {
            auto *add = new KitButton(QStringLiteral("Add"), ButtonStyle::bordered, row);
            add->setControlSize(ControlSize::small);
            // The name lets addButtonFor find this button with findChild.
            add->setObjectName(QStringLiteral("add"));
            // The id is copied into the lambda: app refers into a temporary list that is gone once
            // the rebuild ends.
            const QString appId = app.appId;
            connect(add, &KitButton::clicked, this, [this, appId] { m_model.addApp(appId); });
            line->addWidget(add);
        }
        m_rows->addWidget(row);
        m_shown.append(app.appId);
    }
    // The stretch keeps the rows packed at the top when they are fewer than the view's height.
    m_rows->addStretch(1);
    QList<QWidget *> stops{m_done, m_search};
    KitButton *next = nullptr;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        KitButton *add = addButtonFor(m_shown.at(i));
        stops.append(add);
        // Example: focus was on the "Add" of row 2, and that app is now allowed. Row 2 has no
        // button, so the first "Add" at index 2 or below, in row 3, takes the focus. With none
        // below, the focus goes back to the search field.
        if (add && !next && keyboardRow >= 0 && i >= keyboardRow)
            next = add;
    }
    chainTabOrder(stops);
    if (keyboardRow >= 0) {
        QWidget *target = next ? static_cast<QWidget *>(next) : m_search;
        if (next)
            next->parentWidget()->show(); // a new row shows only at the layout's next turn
        target->setFocus(Qt::TabFocusReason);
    }
}

QStringList AlwaysAllowAppPicker::shownBundleIDs() const {
    return m_shown;
}

KitButton *AlwaysAllowAppPicker::addButtonFor(const QString &appId) const {
    // Linear scan of the layout. Rows that show the check, ids not shown, and the stretch item (no
    // widget) all yield nullptr.
    for (int i = 0; i < m_rows->count(); ++i) {
        QWidget *row = m_rows->itemAt(i)->widget();
        if (row && row->objectName() == appId)
            return row->findChild<KitButton *>(QStringLiteral("add"));
    }
    return nullptr;
}

} // namespace halvane
