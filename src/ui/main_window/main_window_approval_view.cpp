/*
 * Builds and drives the review screen. A MainWindowApprovalModel owns the rules, and this widget
 * only mirrors them. Search edits and column taps go to the model. The model's listsChanged and
 * searchTextChanged signals make the two app columns be torn down and refilled. Website groupings
 * are shown by a blocked-domains section that calls back into the model. Because rows are
 * recreated after the Dive In button, the tab chain is rebuilt after every refill and whenever the
 * section reports new tab stops. The accessor and tap methods at the end read and drive the built
 * widgets directly.
 */
#include "ui/main_window/main_window_approval_view.h"
#include "ui/common/pinned_footer.h"

#include "ui/common/card.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_image.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_app_table_row.h"
#include "ui/main_window/main_window_blocked_domains_section.h"
#include "ui/main_window/main_window_scroll_area.h"
#include "ui/main_window/main_window_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The two columns, exactly 180 high, clipped to a rounded rectangle and outlined in the secondary colour at 20 %.
class ColumnsFrame final : public QWidget {
public:
    ColumnsFrame() { setFixedHeight(180); }

protected:
    // Mask and outline depend on the current size, so both are redone on every resize. The outline
    // is created on the first resize and raised each time so it paints above the columns that the
    // mask clips.
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        setMask(QRegion(theme::continuousRoundedRect(QRectF(rect()), 10).toFillPolygon().toPolygon()));
        if (!m_outline) {
            m_outline = new Outline(this);
        }
        m_outline->setGeometry(rect());
        m_outline->raise();
    }

private:
    class Outline final : public QWidget {
    public:
        // Lets clicks and scrolling reach the rows underneath the outline.
        explicit Outline(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(theme::withAlpha(theme::secondary(this), 0.2), 1));
            painter.setBrush(Qt::NoBrush);
            // Insetting by half a pixel puts the one-pixel pen on whole pixels inside the masked
            // area, so the stroke is not cut in half.
            painter.drawPath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10));
        }
    };
    Outline *m_outline = nullptr;
};

// Empties a column completely, including spacers and the trailing stretch. takeAt(0) returns null
// once nothing is left.
void clearColumn(QVBoxLayout *column) {
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A clicked row that goes must not hand its focus on as if by Tab: the next Return would press
            // whatever button that landed on.
            QWidget *focused = QApplication::focusWidget();
            if (focused && (focused == widget || widget->isAncestorOf(focused)) && column->parentWidget())
                column->parentWidget()->setFocus(Qt::OtherFocusReason);
            widget->hide();
            // deleteLater rather than delete, since the row being removed may be the one whose
            // click led here.
            widget->deleteLater();
        }
        // The layout item is freed in every case; for spacers and stretches that is all there is
        // to remove.
        delete item;
    }
}

} // namespace

// Shared factory for the prominent full-width Dive In button, so any screen using it gets the same
// look, object name and 44-pixel minimum height.
KitButton *MainWindowApprovalView::diveInButton(QWidget *parent) {
    auto *button = new KitButton(QStringLiteral("Dive In"), ButtonStyle::borderedProminent, parent);
    button->setObjectName(QStringLiteral("diveInButton"));
    button->setSymbol(QStringLiteral("figure.pool.swim"));
    button->setControlSize(ControlSize::large);
    button->setTint(theme::SystemColor::cyan);
    button->setFullWidth(true);
    button->setMinimumHeight(44);
    return button;
}

MainWindowApprovalView::MainWindowApprovalView(const DiveMode &mode, const QString &task, MainWindowApprovalModel::Lists lists,
                                   std::optional<QString> reasoning, std::function<void()> onBack,
                                   std::function<void()> onDive, MainWindowApprovalModel::GroupingLoader loadCustomGroupings,
                                   QWidget *parent)
    : QWidget(parent), m_mode(mode), m_model(std::move(lists), std::move(loadCustomGroupings)),
      m_onBack(std::move(onBack)), m_onDive(std::move(onDive)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new MainWindowScrollArea(Qt::Vertical, this);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setContent(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme::standardPadding, 0, 0);
    column->setSpacing(12);
    // Horizontal padding is applied per row, so the footer row, added without it, spans the full
    // width.
    const auto padded = [](QLayout *layout) {
        layout->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
        return layout;
    };

    // 1. Title row
    auto *title = new QHBoxLayout;
    m_back = window_parts::symbolButton(QStringLiteral("chevron.left"), theme::Hierarchy::secondary,
                                theme::pixelSize(theme::TextStyle::title3), QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("backButton"));
    // Back and Dive In both check their callback first, so an empty std::function makes the button
    // do nothing.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    auto *heading = new ElidedLabel(QStringLiteral("Review Setup"), theme::TextStyle::title3);
    heading->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    title->addWidget(m_back);
    title->addStretch(1);
    title->addWidget(heading);
    title->addStretch(1);
    // The invisible twin sits on the right of the heading, mirroring the back button, so the two
    // equal stretches centre the heading across the row.
    title->addWidget(window_parts::invisibleTwin(m_back));
    column->addLayout(padded(title));

    // 2. Task and reasoning
    auto *taskBlock = new QVBoxLayout;
    taskBlock->setSpacing(6);
    m_task = new WrappingLabel(task, theme::TextStyle::subheadline);
    m_task->setObjectName(QStringLiteral("task"));
    m_task->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_task->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    m_task->setAlignment(Qt::AlignHCenter);
    taskBlock->addWidget(m_task);
    // The purple pill is created only when reasoning is given; otherwise the reasoning pointers
    // stay unset and reasoningText() reports nullopt.
    if (reasoning) {
        m_reasoning = new Card([](const QWidget *card) { return theme::withAlpha(theme::purple(card), 0.1); }, 6);
        m_reasoning->setObjectName(QStringLiteral("reasoning"));
        auto *pill = new QHBoxLayout(m_reasoning);
        pill->setContentsMargins(10, 5, 10, 5);
        pill->setSpacing(4);
        m_sparkles = new SymbolView(QStringLiteral("sparkles"), theme::SystemColor::purple, theme::pixelSize(theme::TextStyle::caption2));
        m_sparkles->setRotating(true);
        m_reasoningText = new WrappingLabel(*reasoning, theme::TextStyle::caption2);
        m_reasoningText->setMaximumLines(2);
        m_reasoningText->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
        m_reasoningText->setHierarchy(theme::Hierarchy::secondary);
        pill->addWidget(m_sparkles, 0, Qt::AlignTop);
        pill->addWidget(m_reasoningText, 1);
        taskBlock->addWidget(m_reasoning, 0, Qt::AlignHCenter);
    }
    // Starts hidden with no text; setKeptAllowedNote shows it only for a non-empty note.
    m_keptNote = new WrappingLabel(QString(), theme::TextStyle::caption2);
    m_keptNote->setObjectName(QStringLiteral("keptAllowedNote"));
    m_keptNote->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_keptNote->setHierarchy(theme::Hierarchy::secondary);
    m_keptNote->setAlignment(Qt::AlignHCenter);
    m_keptNote->hide();
    taskBlock->addWidget(m_keptNote);
    column->addLayout(padded(taskBlock));

    // 3. Search
    m_search = new TextField(QStringLiteral("Search apps..."));
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setLeadingSymbol(QStringLiteral("magnifyingglass"));
    m_search->setCornerRadius(8);
    // The clear action is visible only while the field holds text. Triggering it calls clear(),
    // which emits textChanged with an empty string, so the model and the columns reset through the
    // same path as typing.
    m_clearSearch = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    theme::followAppearance(m_search, [this] {
        m_clearSearch->setIcon(SymbolImage::icon(QStringLiteral("xmark.circle.fill"), theme::secondary(m_search), 28));
    });
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setToolTip(QStringLiteral("Clear"));
    m_clearSearch->setVisible(false);
    connect(m_clearSearch, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_model.setSearchText(text);
    });
    // Filtering is driven by the model's signal, not the field's, so an unchanged text triggers no
    // rebuild.
    connect(&m_model, &MainWindowApprovalModel::searchTextChanged, this, &MainWindowApprovalView::rebuildColumns);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search);
    column->addLayout(padded(searchRow));

    // 4 and 5. Headers and columns
    auto *tableBlock = new QVBoxLayout;
    tableBlock->setSpacing(0);
    auto *headers = new QHBoxLayout;
    headers->setSpacing(0);
    // The label pointer is passed by reference and filled in here. m_allowedHeader and
    // m_blockedHeader therefore exist only after each call, which is why their object names are
    // set afterwards.
    const auto header = [](const QString &symbol, theme::SystemColor color, ElidedLabel *&text) {
        auto *box = new Card([color](const QWidget *card) { return theme::withAlpha(theme::color(color, card), 0.1); },
                             0);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(4);
        row->addWidget(new SymbolView(symbol, color, theme::pixelSize(theme::TextStyle::caption)));
        text = new ElidedLabel(QString(), theme::TextStyle::caption);
        text->setTextStyle(theme::TextStyle::caption, QFont::Medium);
        row->addWidget(text, 1);
        return box;
    };
    headers->addWidget(header(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green, m_allowedHeader), 1);
    headers->addWidget(header(QStringLiteral("xmark.circle.fill"), theme::SystemColor::red, m_blockedHeader), 1);
    m_allowedHeader->setObjectName(QStringLiteral("allowedHeader"));
    m_blockedHeader->setObjectName(QStringLiteral("blockedHeader"));
    tableBlock->addLayout(headers);
    tableBlock->addSpacing(4);
    tableBlock->addWidget(buildColumns());
    column->addLayout(padded(tableBlock));

    // 6. Blocked sites
    m_sites = new MainWindowBlockedDomainsSection(
        m_model.lists().blockedDomains, m_model.groupings(),
        [this](const WebsiteGrouping &grouping) { return m_model.isGroupingActive(grouping); },
        [this](const WebsiteGrouping &grouping) { m_model.toggleGrouping(grouping); });
    m_sites->setObjectName(QStringLiteral("blockedSites"));
    // Custom groupings arrive later, through loadCustomGroupings on show, so the section is handed
    // the full list again each time they change.
    connect(&m_model, &MainWindowApprovalModel::customGroupingsChanged, this,
            [this] { m_sites->setGroupings(m_model.groupings()); });
    auto *sitesRow = new QHBoxLayout;
    sitesRow->addWidget(m_sites);
    column->addLayout(padded(sitesRow));

    // 7. Footer
    auto *footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addStretch(1);
    const auto fact = [this, footer](const QString &symbol, const QString &text) {
        QWidget *label = window_parts::iconLabel(symbol, text, theme::TextStyle::caption, theme::Hierarchy::secondary);
        // The text is kept as a property so footerTexts() can read it back without looking inside
        // the icon label.
        label->setProperty("factText", text);
        m_footer.append(label);
        footer->addWidget(label);
    };
    fact(QStringLiteral("clock"), MainWindowApprovalModel::durationText(mode));
    fact(QStringLiteral("arrow.down.to.line"), MainWindowApprovalModel::depthText(mode));
    fact(QStringLiteral("square.stack"), MainWindowApprovalModel::tabsText(mode));
    footer->addStretch(1);
    column->addLayout(footer);
    column->addStretch(1);

    // 8. Dive In
    m_dive = diveInButton();
    // Dive In is pinned as a footer; its tab position is fixed later by chainTabStops.
    PinnedFooter::pin(m_dive);
    connect(m_dive, &QAbstractButton::clicked, this, [this] {
        if (m_onDive)
            m_onDive();
    });
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, theme::standardPadding);
    bottom->addWidget(m_dive);
    column->addLayout(bottom);

    // A moved app or a toggled grouping changes what both the columns and the sites section show,
    // so both are refreshed.
    connect(&m_model, &MainWindowApprovalModel::listsChanged, this, [this] {
        rebuildColumns();
        m_sites->refresh();
    });
    connect(m_sites, &MainWindowBlockedDomainsSection::tabStopsChanged, this, &MainWindowApprovalView::chainTabStops);
    // Fills both columns and the headers before the first show; the custom groupings are loaded
    // only in showEvent.
    rebuildColumns();
}

void MainWindowApprovalView::chainTabStops() {
    // The rows and chips are made after Dive In: Tab still reads the screen from top to bottom.
    QList<QWidget *> stops{m_back, m_search};
    // Rows are taken in layout order, first the allowed column and then the blocked one;
    // placeholders and spacers are skipped because the cast fails.
    for (QVBoxLayout *column : {m_allowedColumn, m_blockedColumn})
        for (int i = 0; i < column->count(); ++i)
            if (auto *row = qobject_cast<MainWindowAppTableRow *>(column->itemAt(i)->widget()))
                stops.append(row);
    stops += m_sites->tabStops();
    stops << m_dive;
    chainTabOrder(stops);
}

QWidget *MainWindowApprovalView::buildColumns() {
    auto *frame = new ColumnsFrame;
    frame->setObjectName(QStringLiteral("columns"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto list = [](theme::SystemColor tint, QVBoxLayout *&column) {
        auto *scroll = new MainWindowScrollArea(Qt::Vertical);
        auto *content = new Card([tint](const QWidget *card) { return theme::withAlpha(theme::color(tint, card), 0.03); },
                                 0);
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        scroll->setContent(content);
        // The tint fills the column also below its last row.
        auto *box = new Card([tint](const QWidget *card) { return theme::withAlpha(theme::color(tint, card), 0.03); },
                             0);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(scroll);
        return box;
    };
    row->addWidget(list(theme::SystemColor::green, m_allowedColumn), 1);
    row->addWidget(new Divider(Qt::Vertical));
    row->addWidget(list(theme::SystemColor::red, m_blockedColumn), 1);
    return frame;
}

void MainWindowApprovalView::rebuildColumns() {
    // Headings count the whole lists, not the filtered ones, so "Allowed (12)" still reads 12
    // while a search shows three rows.
    refreshHeaders();
    // A row moved by the keyboard leaves its place to the next row of its column, which takes the focus, so
    // Space can go on down the list.
    QVBoxLayout *keyboardColumn = nullptr;
    int keyboardRow = -1;
    if (auto *focused = qobject_cast<MainWindowAppTableRow *>(QApplication::focusWidget());
        focused && focused->showsFocusRing()) {
        for (QVBoxLayout *column : {m_allowedColumn, m_blockedColumn}) {
            if (const int index = column->indexOf(focused); index >= 0) {
                keyboardColumn = column;
                keyboardRow = index;
            }
        }
    }
    // The same fill is used for both columns; `allowed` decides which move a click makes and
    // whether the row can be locked.
    const auto fill = [this](QVBoxLayout *column, const QList<InstalledApp> &apps, bool allowed) {
        clearColumn(column);
        // An empty column shows "None", or "No matches" while searching, with 12 pixels of space
        // above and below.
        if (apps.isEmpty()) {
            auto *empty =
                new ElidedLabel(MainWindowApprovalModel::emptyColumnText(m_model.searchText()), theme::TextStyle::caption);
            empty->setObjectName(QStringLiteral("placeholder"));
            empty->setHierarchy(theme::Hierarchy::tertiary);
            empty->setAlignment(Qt::AlignCenter);
            column->addSpacing(12);
            column->addWidget(empty);
            column->addSpacing(12);
        }
        for (const InstalledApp &app : apps) {
            // app and allowed are captured by value, so the queued move still has them after this
            // row has been deleted.
            auto *row = new MainWindowAppTableRow(app.name, allowed, [this, app, allowed] {
                // Moving rebuilds the column this row is in: act after the click has been handled.
                QMetaObject::invokeMethod(
                    this,
                    [this, app, allowed] {
                        if (allowed)
                            m_model.moveToBlocked(app);
                        else
                            m_model.moveToAllowed(app);
                    },
                    Qt::QueuedConnection);
            });
            // Only rows in the allowed column can be locked; an always-allowed app in the blocked
            // column stays movable, and the model then refuses to move it back.
            row->setLocked(allowed && m_model.isAlwaysAllowed(app.appId));
            column->addWidget(row);
        }
        // The trailing stretch keeps the rows packed at the top of the column.
        column->addStretch(1);
    };
    fill(m_allowedColumn, m_model.filteredAllowedApps(), true);
    fill(m_blockedColumn, m_model.filteredBlockedApps(), false);
    // New rows were just created after Dive In, so the tab chain must be rebuilt before any focus
    // is restored.
    chainTabStops();
    if (!keyboardColumn)
        return;
    QList<MainWindowAppTableRow *> rows;
    for (int i = 0; i < keyboardColumn->count(); ++i) {
        auto *row = qobject_cast<MainWindowAppTableRow *>(keyboardColumn->itemAt(i)->widget());
        // Rows that take no focus are left out, so focus cannot land on them.
        if (row && row->focusPolicy() != Qt::NoFocus)
            rows.append(row);
    }
    if (!rows.isEmpty()) {
        // The saved index is clamped to the last remaining row. With five rows and focus on index
        // 4, moving that row leaves four rows, and focus goes to index 3.
        MainWindowAppTableRow *next = rows.at(std::min<qsizetype>(keyboardRow, rows.size() - 1));
        next->show(); // a new row shows only at the layout's next turn, and a hidden one takes no focus
        next->setFocus(Qt::TabFocusReason);
    }
}

void MainWindowApprovalView::refreshHeaders() {
    m_allowedHeader->setText(MainWindowApprovalModel::allowedHeading(m_model.allowedApps().size()));
    m_blockedHeader->setText(MainWindowApprovalModel::blockedHeading(m_model.blockedApps().size()));
}

void MainWindowApprovalView::reload() {
    // Same effect as listsChanged, for a caller that changed the lists without going through the
    // model.
    rebuildColumns();
    m_sites->refresh();
}

void MainWindowApprovalView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Called on every show. A loader that yields nothing keeps the groupings already shown.
    m_model.loadCustomGroupings();
}

QString MainWindowApprovalView::taskText() const {
    return m_task->text();
}

void MainWindowApprovalView::setKeptAllowedNote(const QString &note) {
    m_keptNote->setText(note);
    m_keptNote->setVisible(!note.isEmpty());
}

QString MainWindowApprovalView::keptAllowedNote() const {
    // A hidden note reports an empty string, whatever text the label still holds.
    return m_keptNote->isHidden() ? QString() : m_keptNote->text();
}

std::optional<QString> MainWindowApprovalView::reasoningText() const {
    if (!m_reasoningText)
        return std::nullopt;
    return m_reasoningText->text();
}

QString MainWindowApprovalView::allowedHeader() const {
    return m_allowedHeader->text();
}

QString MainWindowApprovalView::blockedHeader() const {
    return m_blockedHeader->text();
}

// Returns row names and the placeholder text in layout order; an empty column with no search
// therefore gives {"None"}.
QStringList MainWindowApprovalView::columnTexts(QVBoxLayout *column) {
    QStringList texts;
    for (int i = 0; i < column->count(); ++i) {
        QWidget *widget = column->itemAt(i)->widget();
        if (auto *row = qobject_cast<MainWindowAppTableRow *>(widget))
            texts.append(row->name());
        else if (auto *label = qobject_cast<ElidedLabel *>(widget))
            texts.append(label->text());
    }
    return texts;
}

QStringList MainWindowApprovalView::allowedColumn() const {
    return columnTexts(m_allowedColumn);
}

QStringList MainWindowApprovalView::blockedColumn() const {
    return columnTexts(m_blockedColumn);
}

QStringList MainWindowApprovalView::footerTexts() const {
    QStringList texts;
    for (QWidget *label : m_footer)
        texts.append(label->property("factText").toString());
    return texts;
}

// The index counts rows only, not spacers; out-of-range indices are ignored. The click takes the
// same queued path as a real one, so the move happens only once the event loop runs.
void MainWindowApprovalView::tapAllowedRow(int index) {
    QList<MainWindowAppTableRow *> rows;
    for (int i = 0; i < m_allowedColumn->count(); ++i)
        if (auto *row = qobject_cast<MainWindowAppTableRow *>(m_allowedColumn->itemAt(i)->widget()))
            rows.append(row);
    if (index >= 0 && index < rows.size())
        rows.at(index)->click();
}

// Same as tapAllowedRow, for the blocked column, which moves the app back to allowed.
void MainWindowApprovalView::tapBlockedRow(int index) {
    QList<MainWindowAppTableRow *> rows;
    for (int i = 0; i < m_blockedColumn->count(); ++i)
        if (auto *row = qobject_cast<MainWindowAppTableRow *>(m_blockedColumn->itemAt(i)->widget()))
            rows.append(row);
    if (index >= 0 && index < rows.size())
        rows.at(index)->click();
}

} // namespace halvane
