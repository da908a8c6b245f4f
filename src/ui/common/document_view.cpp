/*
 * Turns a small line-based markup into a scrolling reading page. parse splits the text into title,
 * heading, bullet and paragraph blocks, and the constructor lays out one wrapping label per block
 * in a column inside a scroll area. The window title is the last title block. sizeHint and
 * sizeWithin fit the scaled page into the screen's free area, leaving room for the window frame.
 */
#include "ui/common/document_view.h"

#include "ui/common/screen_fit.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/theme.h"
#include "ui/common/window_close_keys.h"
#include "ui/common/window_fit.h"
#include "ui/common/wrapping_label.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvane {

namespace {
// Unscaled sizes, which theme::scaled converts for the display.
constexpr int pageWidth = 480;
constexpr int pageHeight = 560;
constexpr int margin = 24;
} // namespace

QList<DocumentView::Block> DocumentView::parse(const QString &text) {
    QList<Block> blocks;
    QString paragraph;
    // Flushes the collected lines as one paragraph; it runs before every other block and once at
    // the end, so no text is dropped.
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            blocks.append({Block::Kind::paragraph, paragraph});
        paragraph.clear();
    };
    // Lines are trimmed, so indentation is ignored; for example, "# Help", "first", "second", "",
    // "- item" give a title "Help", a paragraph "first second" and a bullet "item". A marker
    // without its space, such as "#x", stays paragraph text.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            endParagraph();
        } else if (line.startsWith(QLatin1String("## "))) {
            endParagraph();
            blocks.append({Block::Kind::heading, line.mid(3).trimmed()});
        } else if (line.startsWith(QLatin1String("# "))) {
            endParagraph();
            blocks.append({Block::Kind::title, line.mid(2).trimmed()});
        } else if (line.startsWith(QLatin1String("- "))) {
            endParagraph();
            blocks.append({Block::Kind::bullet, line.mid(2).trimmed()});
        } else {
            paragraph += paragraph.isEmpty() ? line : QLatin1Char(' ') + line;
        }
    }
    endParagraph();
    return blocks;
}

QString DocumentView::resourceText(const QString &path) {
    // A missing or unreadable file gives an empty string, which parses to no blocks; the contents
    // are read as UTF-8.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

DocumentView::DocumentView(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBar::install(scroll, SlimScrollBar::windowLook);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    // The page width minus both margins and the scroll bar, so the text wraps inside the visible
    // column; horizontal scrolling is off.
    const int textWidth = theme::scaled(pageWidth) - 2 * margin - static_cast<int>(SlimScrollBar::windowLook.width);
    for (const Block &block : parse(text)) {
        switch (block.kind) {
        case Block::Kind::title: {
            // A later title overwrites an earlier one, and the last one becomes the window title
            // after the loop.
            m_title = block.text;
            auto *label = new WrappingLabel(block.text, theme::TextStyle::title2, page);
            label->setTextStyle(theme::TextStyle::title2, QFont::DemiBold);
            label->setPreferredWidth(textWidth);
            column->addWidget(label);
            break;
        }
        case Block::Kind::heading: {
            column->addSpacing(6);
            auto *label = new WrappingLabel(block.text, theme::TextStyle::headline, page);
            label->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
            label->setPreferredWidth(textWidth);
            column->addWidget(label);
            break;
        }
        case Block::Kind::paragraph: {
            auto *label = new WrappingLabel(block.text, theme::TextStyle::body, page);
            label->setPreferredWidth(textWidth);
            column->addWidget(label);
            break;
        }
        case Block::Kind::bullet: {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *dot = new WrappingLabel(QStringLiteral("•"), theme::TextStyle::body, page);
            dot->setHierarchy(theme::Hierarchy::secondary);
            row->addWidget(dot, 0, Qt::AlignTop);
            auto *label = new WrappingLabel(block.text, theme::TextStyle::body, page);
            // 16 pixels narrower than a paragraph, leaving room for the dot and the row spacing.
            label->setPreferredWidth(textWidth - 16);
            row->addWidget(label, 1);
            column->addLayout(row);
            break;
        }
        }
    }
    // The stretch keeps the blocks at the top when the text is shorter than the viewport.
    column->addStretch(1);
    scroll->setWidget(page);
    setWindowTitle(m_title);

    // A page to read and put away: Escape and the desktop's close keys (Ctrl+W) close its window.
    closeWindowOnCloseKeys(this);
}

QSize DocumentView::sizeHint() const {
    // The window manager's title bar and borders come on top: the whole frame stays on the screen's free area, and
    // the text scrolls inside.
    // Until the window is framed, a generous allowance for that frame.
    const WindowFit *fit = WindowFit::of(const_cast<DocumentView *>(this));
    const QMargins frame = fit->frame();
    // Each side takes the larger of the reported frame and the allowance, so an unknown or
    // too-small frame never lets the window run off the screen.
    const QMargins allowance(std::max(frame.left(), frameAllowance), std::max(frame.top(), titleBarAllowance),
                             std::max(frame.right(), frameAllowance), std::max(frame.bottom(), frameAllowance));
    // Once the window is visible and its frame differs from WindowFit::assumedFrame, the real
    // frame is used; until then, the allowance is used.
    return ScreenFit::fitted(theme::scaled(QSize(pageWidth, pageHeight)), fit->availableArea(),
                             isVisible() && frame != WindowFit::assumedFrame ? frame : allowance);
}

// Sizes a page for an area given directly: an invalid size returns the scaled page unchanged, and
// a valid one is treated as a rectangle at the origin with the fixed frame allowances.
QSize DocumentView::sizeWithin(const QSize &available) {
    const QSize page = theme::scaled(QSize(pageWidth, pageHeight));
    if (!available.isValid())
        return page;
    return ScreenFit::fitted(page, QRect(QPoint(), available),
                             QMargins(frameAllowance, titleBarAllowance, frameAllowance, frameAllowance));
}

void DocumentView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The scroll viewport and the page do not fill their own background, so this fill in the
    // appearance's window material is what shows behind the text.
    painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::appearanceOf(this)));
}

} // namespace halvane
