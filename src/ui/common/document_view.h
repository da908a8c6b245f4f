#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace halvane {

// A short document of the application's own (its terms, its privacy policy) shown as a readable page: a title,
// headed sections, paragraphs and bullet points, scrolling when it is longer than the view. The text is plain: a
// first line "# Title", "## Heading" lines, "- " bullet lines, paragraphs separated by blank lines. Escape and Ctrl+W
// close its window.
class DocumentView final : public QWidget {
    Q_OBJECT
public:
    struct Block {
        enum class Kind { title, heading, paragraph, bullet };
        Kind kind;
        QString text;
        bool operator==(const Block &) const = default;
    };
    static QList<Block> parse(const QString &text);
    // The text of a resource file (":/documents/terms.txt"), empty when it is missing.
    static QString resourceText(const QString &path);

    explicit DocumentView(const QString &text, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QSize sizeHint() const override;
    // The window's size on a screen with `available` free: the page at the text scale, with room left for the
    // window manager's frame.
    static QSize sizeWithin(const QSize &available);
    static constexpr int titleBarAllowance = 40;
    static constexpr int frameAllowance = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};

} // namespace halvane
