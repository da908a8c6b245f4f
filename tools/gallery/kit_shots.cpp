// The UI kit's own widgets in their states.

#include "gallery.h"
#include "gallery_environment.h"

#include "session/website_grouping.h"
#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_window.h"
#include "ui/common/flow_layout.h"
#include "ui/common/gif_image_view.h"
#include "ui/common/grouping_button.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/info_badge.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

using namespace halvane;
using gallery::Environment;

namespace {

// Puts a layout into a bare widget, so a sheet can be returned as one widget.
QWidget *page(QLayout *layout) {
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

// The minimum width is fixed at the label's natural width, so grid columns cannot squeeze and
// elide these short captions.
ElidedLabel *caption(const QString &text) {
    auto *label = new ElidedLabel(text, theme::TextStyle::caption);
    label->setHierarchy(theme::Hierarchy::secondary);
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

// One row per control size. Column 0 holds the caption and columns 1 to 5 the plain, bordered,
// tinted, prominent-with-symbol and disabled buttons. A final row adds variants that do not fit
// the grid.
QWidget *buttonSheet() {
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const QList<QPair<ControlSize, QString>> sizes{{ControlSize::small, QStringLiteral("small")},
                                                   {ControlSize::regular, QStringLiteral("regular")},
                                                   {ControlSize::large, QStringLiteral("large")}};
    int row = 0;
    for (const auto &[size, name] : sizes) {
        grid->addWidget(caption(name), row, 0);
        auto *plain = new KitButton(QStringLiteral("Cancel"), ButtonStyle::plain);
        auto *bordered = new KitButton(QStringLiteral("Review Setup"), ButtonStyle::bordered);
        // The same bordered style as the button beside it, differing only in its orange tint.
        auto *tinted = new KitButton(QStringLiteral("Save"), ButtonStyle::bordered);
        tinted->setTint(theme::orange());
        auto *prominent = new KitButton(QStringLiteral("Dive In"), ButtonStyle::borderedProminent);
        prominent->setSymbol(QStringLiteral("water.waves.and.arrow.down"));
        auto *disabled = new KitButton(QStringLiteral("Add"), ButtonStyle::borderedProminent);
        disabled->setEnabled(false);
        int column = 1;
        // Left and vertical-centre alignment keeps each button at its own width instead of
        // stretching it across the column.
        for (KitButton *button : {plain, bordered, tinted, prominent, disabled}) {
            button->setControlSize(size);
            grid->addWidget(button, row, column++, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }
    auto *capsule = new KitButton(QStringLiteral("Start Dive"), ButtonStyle::borderedProminent);
    capsule->setCapsule(true);
    capsule->setTint(theme::cyanColor());
    capsule->setControlSize(ControlSize::large);
    // Empty text with a symbol shows a button that has only an icon.
    auto *symbolOnly = new KitButton(QString(), ButtonStyle::plain);
    symbolOnly->setSymbol(QStringLiteral("gearshape.fill"));
    symbolOnly->setContentColor(theme::secondary());
    auto *red = new KitButton(QStringLiteral("Clear History"), ButtonStyle::plain);
    red->setTint(theme::red());
    auto *wide = new KitButton(QStringLiteral("Done"), ButtonStyle::borderedProminent);
    wide->setFullWidth(true);
    grid->addWidget(caption(QStringLiteral("more")), row, 0);
    // The capsule spans columns 1 and 2, so it is not squeezed into a column sized for the first
    // rows' buttons.
    grid->addWidget(capsule, row, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(symbolOnly, row, 3, Qt::AlignLeft);
    grid->addWidget(red, row, 4, Qt::AlignLeft);
    // The full-width button goes on its own row and spans all five button columns, so it shows
    // stretching.
    grid->addWidget(wide, row + 1, 1, 1, 5);
    return page(grid);
}

// One label for each text style from largest to smallest, then the four hierarchy levels side by
// side, then one label that must elide.
QWidget *textSheet() {
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    const QList<QPair<theme::TextStyle, QString>> styles{
        {theme::TextStyle::largeTitle, QStringLiteral("Large Title")},
        {theme::TextStyle::title, QStringLiteral("Title")},
        {theme::TextStyle::title2, QStringLiteral("Title 2 — Dive Complete!")},
        {theme::TextStyle::title3, QStringLiteral("Title 3 — Your anchor")},
        {theme::TextStyle::headline, QStringLiteral("Headline — Deep Dive")},
        {theme::TextStyle::body, QStringLiteral("Body — Write the quarterly report")},
        {theme::TextStyle::callout, QStringLiteral("Callout — 25 minutes")},
        {theme::TextStyle::subheadline, QStringLiteral("Subheadline — 3 blocked")},
        {theme::TextStyle::footnote, QStringLiteral("Footnote — AI may add or remove sites")},
        {theme::TextStyle::caption, QStringLiteral("Caption — youtube.com")},
        {theme::TextStyle::caption2, QStringLiteral("Caption 2 — Social")},
    };
    for (const auto &[style, text] : styles)
        column->addWidget(new ElidedLabel(text, style));
    column->addSpacing(8);
    const QList<QPair<theme::Hierarchy, QString>> levels{{theme::Hierarchy::primary, QStringLiteral("Primary")},
                                                         {theme::Hierarchy::secondary, QStringLiteral("Secondary")},
                                                         {theme::Hierarchy::tertiary, QStringLiteral("Tertiary")},
                                                         {theme::Hierarchy::quaternary, QStringLiteral("Quaternary")}};
    auto *row = new QHBoxLayout;
    for (const auto &[level, text] : levels) {
        auto *label = new ElidedLabel(text, theme::TextStyle::headline);
        label->setHierarchy(level);
        row->addWidget(label);
    }
    column->addLayout(row);
    // The text carries markup tags and is far wider than 260 px, so the picture shows how the
    // label treats both tags and overflow.
    auto *elided = new ElidedLabel(QStringLiteral("<b>Not bold</b>: a very long anchor that a person typed and that "
                                                  "does not fit its row at all"));
    elided->setFixedWidth(260);
    column->addWidget(elided, 0, Qt::AlignLeft);
    return page(column);
}

// Draws the thirteen system colours and four brand colours straight with QPainter, with no child
// widgets.
class Swatches final : public QWidget {
public:
    // 13 colours at a 44 px pitch plus 4 px at each edge: 13 * 44 + 8 = 580 px wide.
    Swatches() { setFixedSize(13 * 44 + 8, 96); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<QPair<theme::SystemColor, QString>> colours{{theme::SystemColor::red, QStringLiteral("red")},
                                                                {theme::SystemColor::orange, QStringLiteral("orange")},
                                                                {theme::SystemColor::yellow, QStringLiteral("yellow")},
                                                                {theme::SystemColor::green, QStringLiteral("green")},
                                                                {theme::SystemColor::mint, QStringLiteral("mint")},
                                                                {theme::SystemColor::teal, QStringLiteral("teal")},
                                                                {theme::SystemColor::cyan, QStringLiteral("cyan")},
                                                                {theme::SystemColor::blue, QStringLiteral("blue")},
                                                                {theme::SystemColor::indigo, QStringLiteral("indigo")},
                                                                {theme::SystemColor::purple, QStringLiteral("purple")},
                                                                {theme::SystemColor::pink, QStringLiteral("pink")},
                                                                {theme::SystemColor::brown, QStringLiteral("brown")},
                                                                {theme::SystemColor::gray, QStringLiteral("gray")}};
        painter.setFont(theme::font(theme::TextStyle::caption2));
        for (int i = 0; i < colours.size(); ++i) {
            // Swatch i is a 38 px square at x = 4 + 44i. The last one, i = 12, spans 532 to 570,
            // inside the 580 px width.
            const QRectF box(4 + i * 44, 4, 38, 38);
            painter.setPen(Qt::NoPen);
            // The colour is looked up for this widget, so it follows the appearance the widget is
            // shown in.
            painter.setBrush(theme::color(colours[i].first, this));
            painter.drawPath(theme::continuousRoundedRect(box, 9));
            painter.setPen(theme::secondary(this));
            // Each name sits in a 44 px wide strip from y 44 to 58, starting 3 px left of its
            // swatch and centred under it.
            painter.drawText(QRectF(box.left() - 3, 44, 44, 14), Qt::AlignHCenter, colours[i].second);
        }
        const QList<QPair<QColor, QString>> brand{{theme::deepWater(), QStringLiteral("deep")},
                                                  {theme::surfaceWater(), QStringLiteral("surface")},
                                                  {theme::accent(), QStringLiteral("accent")},
                                                  {theme::cyanColor(), QStringLiteral("cyanColor")}};
        for (int i = 0; i < brand.size(); ++i) {
            // Brand capsules are 80x26 at an 88 px pitch in a second row, from y 64 to 90, within
            // the 96 px height.
            const QRectF box(4 + i * 88, 64, 80, 26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(brand[i].first);
            painter.drawPath(theme::capsule(box));
            // Text colour follows the fill's lightness. Above 140 it is near-black at alpha 200,
            // otherwise near-white at alpha 220: a fill of lightness 200 gets dark text.
            painter.setPen(brand[i].first.lightness() > 140 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
            painter.drawText(box, Qt::AlignCenter, brand[i].second);
        }
    }
};

// One card per default mode plus a custom abyss-depth mode, each tinted by the colour
// modeAccentColor gives that mode.
QWidget *modeAccents() {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QList<DiveMode> modes = DiveMode::defaultModes();
    DiveMode custom;
    custom.name = QStringLiteral("Custom");
    custom.icon = QStringLiteral("slider.horizontal.3");
    custom.isCustom = true;
    custom.depth = DepthLevel::abyss;
    modes.append(custom);
    for (const DiveMode &mode : modes) {
        auto *card = new PlainButton;
        auto *box = new QVBoxLayout(card);
        box->setContentsMargins(12, 10, 12, 10);
        box->setSpacing(4);
        const QColor tint = modeAccentColor(mode);
        box->addWidget(new SymbolView(mode.icon, tint, 22), 0, Qt::AlignHCenter);
        auto *name = new ElidedLabel(mode.name, theme::TextStyle::headline);
        name->setAlignment(Qt::AlignCenter);
        box->addWidget(name);
        // A custom mode shows "Custom" instead of the name of its depth.
        auto *depth = new ElidedLabel(mode.isCustom ? QStringLiteral("Custom") : displayName(mode.depth),
                                      theme::TextStyle::caption2);
        depth->setColor(tint);
        depth->setAlignment(Qt::AlignCenter);
        box->addWidget(depth);
        // The card look uses the accent at 12% and at 50% opacity, with corner radius 12.
        card->setCardLook({theme::withAlpha(tint, 0.12), theme::withAlpha(tint, 0.5)}, 12);
        row->addWidget(card);
    }
    return page(row);
}

// Makes `count` chips, cycling through the eight domains by `i % domains.size()`: eight chips show
// each domain once and three show the first three. The last domain is long enough to overflow a
// row.
QWidget *chips(int count, qreal spacing, flow::ReportedWidth reported) {
    auto *holder = new QWidget;
    // The layout is made with `holder` as its parent, so it manages the holder and the chips added
    // to it.
    auto *flow = new FlowLayout(spacing, reported, holder);
    const QStringList domains{
        QStringLiteral("youtube.com"),  QStringLiteral("reddit.com"),
        QStringLiteral("x.com"),        QStringLiteral("news.ycombinator.com"),
        QStringLiteral("facebook.com"), QStringLiteral("instagram.com"),
        QStringLiteral("tiktok.com"),   QStringLiteral("a-very-long-domain-name-that-overflows.example.org")};
    for (int i = 0; i < count; ++i) {
        auto *chip = new Chip(domains.at(i % domains.size()));
        chip->setTrailingSymbol(QStringLiteral("xmark"), 8);
        chip->setColors(theme::orange(), theme::withAlpha(theme::orange(), 0.15));
        flow->addWidget(chip);
    }
    return holder;
}

// Five chips, each configured differently (leading and trailing symbols, a border colour, capsule
// shape and padding, forced hover, an overlong label), in one flow.
QWidget *chipVariety() {
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(6, flow::ReportedWidth::proposed, holder);
    auto *app = new Chip(QStringLiteral("Slack"));
    app->setLeadingSymbol(QStringLiteral("app.badge.fill"), 11);
    app->setTrailingSymbol(QStringLiteral("xmark"), 8);
    app->setColors(theme::red(), theme::withAlpha(theme::red(), 0.12));
    flow->addWidget(app);
    auto *allowed = new Chip(QStringLiteral("Xcode"));
    allowed->setLeadingSymbol(QStringLiteral("checkmark.circle.fill"), 11);
    allowed->setColors(theme::green(), theme::withAlpha(theme::green(), 0.12), theme::withAlpha(theme::green(), 0.4));
    flow->addWidget(allowed);
    auto *quick = new Chip(QStringLiteral("Social"));
    quick->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    quick->setPadding(10, 5);
    quick->setCapsule(true);
    quick->setColors(theme::cyanColor(), theme::withAlpha(theme::cyanColor(), 0.15),
                     theme::withAlpha(theme::cyanColor(), 0.5));
    flow->addWidget(quick);
    auto *hovered = new Chip(QStringLiteral("Hovered chip"));
    hovered->setColors(theme::secondary(), theme::quaternary(), Qt::transparent);
    hovered->setHoverColors(theme::withAlpha(theme::cyan(), 0.15), theme::withAlpha(theme::cyan(), 0.4));
    // The hover state is forced through the chip's HoverFeedback child without a pointer.
    // findChild returns the first one found.
    hovered->findChild<HoverFeedback *>()->setHovered(true);
    flow->addWidget(hovered);
    // Far wider than the 300 px the shot is given, so the chip has to cope with overflow.
    auto *elided = new Chip(QStringLiteral("an-extremely-long-domain-name-someone-typed-into-the-field.example.org"));
    elided->setTrailingSymbol(QStringLiteral("xmark"), 8);
    elided->setColors(theme::orange(), theme::withAlpha(theme::orange(), 0.15));
    flow->addWidget(elided);
    return holder;
}

// Every predefined grouping plus one custom grouping. Each button's active flag comes from
// isActive over the social and video domains.
QWidget *groupings(bool hovered) {
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(6, flow::ReportedWidth::proposed, holder);
    const QStringList blocked = WebsiteGrouping::social().domains + WebsiteGrouping::video().domains;
    WebsiteGrouping mine{QUuid::createUuid(), QStringLiteral("Work chat"), {QStringLiteral("slack.com")}, true};
    QList<WebsiteGrouping> all = WebsiteGrouping::predefined();
    all.append(mine);
    for (const WebsiteGrouping &grouping : all) {
        auto *button = new GroupingButton(
            grouping, grouping.isActive(blocked), [] {},
            grouping.isCustom ? std::function<void()>([] {}) : std::function<void()>());
        if (hovered)
            button->hover()->setHovered(true);
        flow->addWidget(button);
    }
    return holder;
}

// A row of stat badges and a row of info badges. The trailing stretches keep each row at its
// natural width on the left.
QWidget *badges() {
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    auto *stats = new QHBoxLayout;
    stats->setSpacing(18);
    stats->addWidget(new StatBadge(QStringLiteral("hand.raised.fill"), QStringLiteral("3"), QStringLiteral("Blocked")));
    stats->addWidget(
        new StatBadge(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("1"), QStringLiteral("Drifts"), 1));
    stats->addWidget(new StatBadge(QStringLiteral("checklist"), QStringLiteral("2/5"), QStringLiteral("Tasks")));
    stats->addStretch();
    column->addLayout(stats);
    auto *infos = new QHBoxLayout;
    infos->setSpacing(6);
    infos->addWidget(new InfoBadge(QStringLiteral("clock"), QStringLiteral("25m")));
    infos->addWidget(new InfoBadge(QStringLiteral("app.badge"), QStringLiteral("4 apps")));
    infos->addWidget(new InfoBadge(QStringLiteral("globe"), QStringLiteral("7 sites")));
    infos->addStretch();
    column->addLayout(infos);
    return page(column);
}

// Text fields in their states: placeholder, typed text with markup tags, a leading symbol, large
// and tinted, plain look, and focused.
QWidget *fields() {
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(new TextField(QStringLiteral("What's your anchor?")));
    auto *typed = new TextField;
    typed->setText(QStringLiteral("<b>Write</b> the quarterly report"));
    column->addWidget(typed);
    auto *search = new TextField(QStringLiteral("Search applications"));
    search->setLeadingSymbol(QStringLiteral("magnifyingglass"));
    column->addWidget(search);
    auto *large = new TextField(QStringLiteral("Add domain (e.g., youtube.com)"));
    large->setLarge(true);
    large->setTint(theme::orange());
    column->addWidget(large);
    auto *plain = new TextField(QStringLiteral("Add a task"));
    plain->setLook(TextField::Look::plain);
    column->addWidget(plain);
    auto *focused = new TextField(QStringLiteral("Focused"));
    column->addWidget(focused);
    // Focus is deferred to a zero-delay timer, so it is given after the window is shown; the
    // gallery's event pass after show() runs it. With `focused` as the timer's context, the call
    // is dropped if that field is deleted first.
    QTimer::singleShot(0, focused, [focused] { focused->setFocus(); });
    return page(column);
}

// Three label and value rows on a card. The `first` flag puts a divider between rows but none
// before the first.
QWidget *card() {
    auto *surface = new Card;
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                               theme::standardPadding);
    column->setSpacing(12);
    const QList<std::tuple<QString, QColor, QString, QString>> rows{
        {QStringLiteral("clock.fill"), theme::cyan(), QStringLiteral("Focus Time"), QStringLiteral("25m 0s")},
        {QStringLiteral("hand.raised.fill"), theme::orange(), QStringLiteral("Distractions Blocked"),
         QStringLiteral("4")},
        {QStringLiteral("flame.fill"), theme::orange(), QStringLiteral("Current Streak"), QStringLiteral("7 days")}};
    bool first = true;
    for (const auto &[icon, colour, label, value] : rows) {
        if (!first)
            column->addWidget(new Divider);
        first = false;
        auto *row = new QHBoxLayout;
        row->addWidget(new SymbolView(icon, colour, 14));
        // Stretch factor 1 gives the label the spare width, pushing each value to the right edge.
        row->addWidget(new ElidedLabel(label, theme::TextStyle::body), 1);
        auto *shown = new ElidedLabel(value, theme::TextStyle::headline);
        row->addWidget(shown);
        column->addLayout(row);
    }
    return surface;
}

// Columns 0 to 2 show small, regular and large switches, off in row 0 and on in row 1. Column 3
// holds the tinted and disabled switches, and row 2 pairs a label spanning columns 0 to 2 with a
// switch.
QWidget *toggles() {
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    int column = 0;
    for (ControlSize size : {ControlSize::small, ControlSize::regular, ControlSize::large}) {
        auto *off = new ToggleSwitch;
        off->setControlSize(size);
        auto *on = new ToggleSwitch;
        on->setControlSize(size);
        on->setChecked(true);
        grid->addWidget(off, 0, column);
        grid->addWidget(on, 1, column);
        ++column;
    }
    auto *tinted = new ToggleSwitch;
    tinted->setChecked(true);
    tinted->setTint(theme::green());
    auto *disabled = new ToggleSwitch;
    disabled->setChecked(true);
    disabled->setEnabled(false);
    grid->addWidget(tinted, 0, column);
    grid->addWidget(disabled, 1, column);
    auto *label = new ElidedLabel(QStringLiteral("AI Reactive Focus"), theme::TextStyle::body);
    grid->addWidget(label, 2, 0, 1, 3);
    auto *withLabel = new ToggleSwitch;
    withLabel->setChecked(true);
    grid->addWidget(withLabel, 2, 3);
    return page(grid);
}

// With `effects` false every symbol is still. With true, each starts its effect; that shot is
// pictured 150 ms into the motion and so is left out of the --switched comparison.
QWidget *symbols(bool effects) {
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto add = [row](SymbolView *view, const QString &name) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(view, 0, Qt::AlignHCenter);
        auto *label = caption(name);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        row->addLayout(column);
    };
    auto *check = new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::green(), 30);
    auto *milestone = new SymbolView(QStringLiteral("star.circle.fill"), theme::yellow(), 30);
    auto *flame = new SymbolView(QStringLiteral("flame.fill"), theme::orange(), 30);
    auto *sparkles = new SymbolView(QStringLiteral("sparkles"), theme::purple(), 30);
    auto *drift = new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), theme::secondary(), 30);
    auto *speaker = new SymbolView(QStringLiteral("speaker.wave.2.fill"), theme::cyan(), 30);
    // The replace transition is turned on before the symbol changes, so the switch to the slashed
    // speaker below animates.
    speaker->setReplaceTransition(true);
    if (effects) {
        check->setBounceTrigger(true);
        milestone->setBounceUpTrigger(true);
        flame->setBreathing(true);
        sparkles->setRotating(true);
        drift->setWiggleTrigger(1);
        speaker->setSymbol(QStringLiteral("speaker.slash"));
    }
    add(check, QStringLiteral("bounce"));
    add(milestone, QStringLiteral("bounce up"));
    add(flame, QStringLiteral("breathe"));
    add(sparkles, QStringLiteral("rotate"));
    add(drift, QStringLiteral("wiggle"));
    add(speaker, QStringLiteral("replace"));
    return page(row);
}

// `translucent` forces the look with or without a compositor; nullopt leaves the window's own choice.
QWidget *floating(theme::Material material, std::optional<bool> forced, qreal radius, QSize size) {
    // The window's corner radius comes from the caller: 16, 12 or 14 in the shots below.
    auto *window = new FloatingWindow(material, radius);
    if (forced)
        window->setTranslucent(*forced);
    // Read after any forced choice, so the caption states the look the window actually uses.
    const bool translucent = window->isTranslucent();
    window->setMovableByBackground(true);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *title = new ElidedLabel(QStringLiteral("Write the quarterly report"), theme::TextStyle::headline);
    column->addWidget(title);
    auto *detail = new ElidedLabel(translucent ? QStringLiteral("Translucent (compositor)")
                                               : QStringLiteral("Shaped, near-opaque (no compositor)"),
                                   theme::TextStyle::caption);
    detail->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(detail);
    auto *row = new QHBoxLayout;
    row->addWidget(new SymbolView(QStringLiteral("water.waves"), theme::cyanColor(), 16));
    auto *time = new ElidedLabel(QStringLiteral("24:13"), theme::TextStyle::title2);
    // Bold title2 for the timer digits, the weight that sets them apart from the headline above.
    time->setTextStyle(theme::TextStyle::title2, QFont::Bold);
    row->addWidget(time);
    row->addStretch();
    auto *tasks = new KitButton(QStringLiteral("Tasks"), ButtonStyle::bordered);
    tasks->setControlSize(ControlSize::small);
    tasks->setTint(theme::cyanColor());
    row->addWidget(tasks);
    column->addLayout(row);
    // Fixed at the given size, so the layout cannot grow or shrink the window and the picture's
    // size is known in advance.
    window->resize(size);
    window->setFixedSize(size);
    return window;
}

// Shots without options take the defaults. Those given only a width of 300 get their height from
// heightForWidth or the size hint, at least the minimum height.
const gallery::Registrar kitShots{
    {QStringLiteral("kit_buttons"), [](Environment &) { return buttonSheet(); }},
    {QStringLiteral("kit_text_styles"), [](Environment &) { return textSheet(); }},
    {QStringLiteral("kit_colors"), [](Environment &) -> QWidget * { return new Swatches; }},
    {QStringLiteral("kit_mode_accents"), [](Environment &) { return modeAccents(); }},
    {QStringLiteral("kit_text_fields"), [](Environment &) { return fields(); }, {.width = 300}},
    {QStringLiteral("kit_card_with_dividers"), [](Environment &) { return card(); }, {.width = 300}},
    {QStringLiteral("kit_toggles"), [](Environment &) { return toggles(); }},
    {QStringLiteral("kit_badges"), [](Environment &) { return badges(); }},
    {QStringLiteral("kit_symbols_still"), [](Environment &) { return symbols(false); }},
    {QStringLiteral("kit_symbols_effects_midway"), [](Environment &) { return symbols(true); }, {.settleMs = 150}},
    {QStringLiteral("kit_flow_chips_300"),
     [](Environment &) { return chips(8, 4, flow::ReportedWidth::proposed); },
     {.width = 300}},
    {QStringLiteral("kit_chips_variety"), [](Environment &) { return chipVariety(); }, {.width = 300}},
    {QStringLiteral("kit_flow_chips_compact"),
     [](Environment &) { return chips(3, 4, flow::ReportedWidth::widestRow); }},
    {QStringLiteral("kit_grouping_buttons"), [](Environment &) { return groupings(false); }, {.width = 300}},
    {QStringLiteral("kit_grouping_buttons_hovered"), [](Environment &) { return groupings(true); }, {.width = 300}},
    {QStringLiteral("kit_gif_diver"),
     [](Environment &) -> QWidget * { return new GIFImageView(QStringLiteral("diver-loading")); },
     {.width = 300}},
    {QStringLiteral("kit_window_in_dive_translucent"),
     [](Environment &) {
         // The same in-dive window three ways: forced translucent here, forced shaped next, then
         // left to the window's own choice.
         return floating(theme::Material::inDive, true, 16, {260, 110});
     },
     {.light = false, .desktop = true, .margin = 40}},
    {QStringLiteral("kit_window_in_dive_shaped"),
     [](Environment &) {
         return floating(theme::Material::inDive, false, 16, {260, 110});
     },
     {.light = false, .desktop = true, .margin = 40}},
    {QStringLiteral("kit_window_in_dive_as_the_desktop_allows"),
     [](Environment &) {
         return floating(theme::Material::inDive, std::nullopt, 16, {260, 110});
     },
     {.light = false, .desktop = true, .margin = 40}},
    {QStringLiteral("kit_window_popover"),
     [](Environment &) {
         // The popover is the only window shot that does not turn off light, and it uses a smaller
         // radius of 12.
         return floating(theme::Material::popover, true, 12, {300, 110});
     },
     {.desktop = true, .margin = 40}},
    {QStringLiteral("kit_window_panel"),
     [](Environment &) {
         // The panel material forced translucent, dark only, over the desktop.
         return floating(theme::Material::panel, true, 14, {300, 110});
     },
     {.light = false, .desktop = true, .margin = 40}},
};

} // namespace
