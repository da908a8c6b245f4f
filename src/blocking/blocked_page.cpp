/*
 * Builds the two HTML pages the local page server shows, and decides from a connection's bytes so
 * far whether to send a page, a 403 refusal or nothing yet. Both pages share one style sheet
 * template, filled from a PageStyle with bubble layout, wave, sizes and icon, which styleSheet and
 * document put together. Each page builds its finished CSS once in a function-local static, so
 * only texts and counts are built per request. User texts pass through escapeHTML before they
 * reach markup. answer runs headLength, cannotBeHead and isForThisServer in that order, then wraps
 * the chosen page with httpResponse.
 */
#include "blocking/blocked_page.h"

#include <QList>

namespace halvane {

namespace {

// One white wave across a 1440 x 320 view box; the opacity differs per page.
QString waveImage(const QString &opacity) {
    // The SVG is an inline data URL with its angle brackets percent-encoded. The opacity is
    // spliced between the two fixed halves without escaping, and both styles pass plain numbers.
    return QStringLiteral("url(\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1440 "
                          "320'%3E%3Cpath fill='white' fill-opacity='") +
           opacity +
           QStringLiteral("' d='M0,160L48,176C96,192,192,224,288,224C384,224,480,192,576,165.3C672,139,768,117,864,"
                          "128C960,139,1056,181,1152,197.3C1248,213,1344,203,1392,197.3L1440,192L1440,320L0,320Z'/%3E"
                          "%3C/svg%3E\")");
}

// Size is in px, left is a percentage of the width, and duration and delay are in seconds.
// styleSheet writes each Bubble into its own nth-child rule.
struct Bubble {
    int size;
    int left;
    int duration;
    int delay;
};

// Everything that differs between the blocked and drift pages. The length of `bubbles` sets both
// how many nth-child rules styleSheet writes and how many bubble divs document emits, so one style
// has to be passed to both.
struct PageStyle {
    const char *bubbleColour;
    // Opacities of a rising bubble at the 0% and 50% keyframes; it fades to 0 at 100%.
    const char *opacityStart;
    const char *opacityMiddle;
    // How far in px a bubble drifts left by the top of its rise.
    int shift;
    QList<Bubble> bubbles;
    int waveHeight;
    const char *waveOpacity;
    int containerWidth;
    // CSS declarations pasted as they are inside ".icon { }".
    const char *icon;
    const char *buttonPadding;
    int buttonFontSize;
};

// Seven bubbles. The static keeps the returned reference valid for the whole run.
const PageStyle &blockedStyle() {
    static const PageStyle style{"rgba(255, 255, 255, 0.1)",
                                 "0.6",
                                 "0.3",
                                 20,
                                 {{40, 10, 8, 0},
                                  {20, 20, 5, 1},
                                  {50, 35, 7, 2},
                                  {25, 50, 6, 0},
                                  {35, 65, 8, 3},
                                  {45, 80, 6, 2},
                                  {15, 90, 5, 1}},
                                 100,
                                 "0.05",
                                 500,
                                 "font-size: 80px; margin-bottom: 20px; animation: float 3s ease-in-out infinite;",
                                 "16px 32px",
                                 16};
    return style;
}

// Six bubbles, a smaller icon and a fainter wave than the blocked page.
const PageStyle &driftStyle() {
    static const PageStyle style{
        "rgba(0, 212, 255, 0.15)",
        "0.4",
        "0.2",
        10,
        {{30, 15, 10, 0}, {15, 25, 7, 1}, {40, 40, 9, 2}, {20, 55, 8, 0}, {25, 70, 11, 3}, {35, 85, 9, 2}},
        80,
        "0.03",
        520,
        "font-size: 60px; margin-bottom: 16px; opacity: 0.9;",
        "14px 28px",
        15};
    return style;
}

QString number(qint64 n) {
    return QString::number(n);
}

// The style sheet both pages share, with the values that differ filled in, followed by the page's own rules.
QString styleSheet(const PageStyle &s, const QString &ownRules) {
    // The order is base rules, per-bubble rules, keyframes, wave, container, icon, button, then
    // ownRules. Because ownRules come last, they win over the shared rules at equal specificity.
    QString css = QStringLiteral(R"(
* { margin: 0; padding: 0; box-sizing: border-box; }
body {
    font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;
    background: linear-gradient(180deg, #0a1628 0%, #1a3a5c 50%, #0d2137 100%);
    color: white;
    min-height: 100vh;
    display: flex;
    flex-direction: column;
    align-items: center;
    justify-content: center;
    overflow: hidden;
}
.bubbles { position: absolute; top: 0; left: 0; width: 100%; height: 100%; pointer-events: none; overflow: hidden; }
.bubble {
    position: absolute;
    bottom: -50px;
    border-radius: 50%;
    background: )") +
                  QLatin1String(s.bubbleColour) + QStringLiteral(R"(;
    animation: rise ease-in infinite;
}
)");
    // nth-child counts from 1, so bubble i gets i + 1. Blocked's first bubble {40, 10, 8, 0}
    // becomes ".bubble:nth-child(1) { width: 40px; height: 40px; left: 10%; animation-duration:
    // 8s; animation-delay: 0s; }".
    for (qsizetype i = 0; i < s.bubbles.size(); ++i) {
        const Bubble &b = s.bubbles[i];
        css += QStringLiteral(".bubble:nth-child(") + number(i + 1) + QStringLiteral(") { width: ") + number(b.size) +
               QStringLiteral("px; height: ") + number(b.size) + QStringLiteral("px; left: ") + number(b.left) +
               QStringLiteral("%; animation-duration: ") + number(b.duration) + QStringLiteral("s; animation-delay: ") +
               number(b.delay) + QStringLiteral("s; }\n");
    }
    // A bubble starts 50px below the bottom and ends at 110% so it leaves past the top. A shift of
    // 20 ends at translateX(-20px).
    css += QStringLiteral("@keyframes rise {\n    0% { bottom: -50px; transform: translateX(0); opacity: ") +
           QLatin1String(s.opacityStart) + QStringLiteral("; }\n    50% { opacity: ") + QLatin1String(s.opacityMiddle) +
           QStringLiteral("; }\n    100% { bottom: 110%; transform: translateX(-") + number(s.shift) +
           QStringLiteral("px); opacity: 0; }\n}\n");
    css += QStringLiteral(".wave { position: absolute; bottom: 0; left: 0; width: 100%; height: ") +
           number(s.waveHeight) + QStringLiteral("px; background: ") + waveImage(QLatin1String(s.waveOpacity)) +
           QStringLiteral(" no-repeat bottom; background-size: cover; }\n");
    css += QStringLiteral(".container { text-align: center; position: relative; z-index: 10; padding: 40px; "
                          "max-width: ") +
           number(s.containerWidth) + QStringLiteral("px; }\n");
    css += QStringLiteral(".icon { ") + QLatin1String(s.icon) + QStringLiteral(" }\n");
    css += QStringLiteral(R"(.button {
    display: inline-block;
    padding: )") +
           QLatin1String(s.buttonPadding) + QStringLiteral(R"(;
    font-size: )") +
           number(s.buttonFontSize) + QStringLiteral(R"(px;
    background: linear-gradient(135deg, #00d4ff 0%, #0099cc 100%);
    color: white;
    text-decoration: none;
    border-radius: 30px;
    font-weight: 600;
    box-shadow: 0 4px 20px rgba(0, 212, 255, 0.3);
    border: none;
    cursor: pointer;
    transition: all 0.3s ease;
}
.button:hover { transform: translateY(-2px); box-shadow: 0 6px 30px rgba(0, 212, 255, 0.5); }
)");
    return css + ownRules;
}

// Emits one empty bubble div per Bubble, and these are the only children of the bubbles container,
// so the nth-child rules line up with them. title, css and content are inserted as they are;
// blockedPage and driftPage escape the user texts inside content before calling this.
QString document(const QString &title, const PageStyle &style, const QString &css, const QString &content) {
    QString bubbles;
    for (qsizetype i = 0; i < style.bubbles.size(); ++i)
        bubbles += QStringLiteral("<div class=\"bubble\"></div>");
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<title>") +
           title + QStringLiteral("</title>\n<style>") + css +
           QStringLiteral("</style>\n</head>\n<body>\n<div class=\"bubbles\">") + bubbles +
           QStringLiteral("</div>\n<div class=\"wave\"></div>\n<div class=\"container\">\n") + content +
           QStringLiteral("</div>\n</body>\n</html>\n");
}

} // namespace

// The output is at least as long as the input, hence the reserve. Escaping both quote kinds makes
// the result usable in text and in attribute values quoted either way.
QString BlockedPage::escapeHTML(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString BlockedPage::blockedPage(const BlockedPageState &state) {
    // The style sheet never changes; only the texts and counts do.
    static const QString css = styleSheet(
        blockedStyle(),
        QStringLiteral(
            R"(@keyframes float { 0%, 100% { transform: translateY(0); } 50% { transform: translateY(-10px); } }
h1 { font-size: 28px; font-weight: 600; color: #00d4ff; margin-bottom: 12px; }
.blocked-domain { font-size: 14px; color: rgba(255, 255, 255, 0.5); text-decoration: line-through; margin-bottom: 32px; }
.anchor-label { font-size: 12px; text-transform: uppercase; letter-spacing: 2px; color: rgba(255, 255, 255, 0.6); margin-bottom: 8px; }
.anchor {
    display: inline-block;
    font-size: 24px;
    font-weight: 500;
    padding: 16px 24px;
    background: rgba(0, 212, 255, 0.15);
    border: 1px solid rgba(0, 212, 255, 0.3);
    border-radius: 12px;
    margin-bottom: 32px;
}
.stats { font-size: 14px; color: rgba(255, 255, 255, 0.6); margin-bottom: 32px; }
.stats span { display: block; margin: 4px 0; }
.stats .highlight { color: #ff6b6b; }
.tagline { margin-top: 40px; font-size: 13px; color: rgba(255, 255, 255, 0.4); }
)"));
    // todayAttempts of 0 or 1 both read "First attempt today"; 3 reads "Attempt #3 today".
    const QString todayLine =
        state.todayAttempts < 2 ? QStringLiteral("First attempt today")
                                : QStringLiteral("Attempt #") + number(state.todayAttempts) + QStringLiteral(" today");
    QString stats = QStringLiteral("<span class=\"highlight\">") + todayLine + QStringLiteral("</span>");
    // The total line appears only from two attempts on, so a first visit shows only the today
    // line.
    if (state.attemptCount >= 2)
        stats += QStringLiteral("<span>") + number(state.attemptCount) + QStringLiteral(" total attempts</span>");

    // The blocked domain and the anchor come from outside and are escaped. The counts are numbers
    // and go in directly.
    const QString content =
        QStringLiteral("<div class=\"icon\">🤿</div>\n<h1>You're in Deep Focus</h1>\n<p class=\"blocked-domain\">") +
        escapeHTML(state.blockedDomain) +
        QStringLiteral("</p>\n<p class=\"anchor-label\">Your Anchor</p>\n<div class=\"anchor\">") +
        escapeHTML(state.currentAnchor) + QStringLiteral("</div>\n<div class=\"stats\">") + stats +
        QStringLiteral(
            "</div>\n<button class=\"button\" onclick=\"window.history.back()\">← Return to Depths</button>\n"
            "<p class=\"tagline\">Stay submerged. Your focus matters.</p>\n");
    return document(QStringLiteral("Stay Focused - Halvane"), blockedStyle(), css, content);
}

QString BlockedPage::driftPage(const AnchorStep &step, const QString &anchor) {
    static const QString css =
        styleSheet(driftStyle(),
                   QStringLiteral(R"(.message { font-size: 15px; color: rgba(255, 255, 255, 0.6); margin-bottom: 24px; }
.step-card {
    background: rgba(255, 255, 255, 0.08);
    border: 1px solid rgba(0, 212, 255, 0.25);
    border-radius: 16px;
    padding: 24px;
    backdrop-filter: blur(10px);
    -webkit-backdrop-filter: blur(10px);
    margin-bottom: 24px;
    text-align: left;
}
.step-label { font-size: 11px; text-transform: uppercase; letter-spacing: 2px; color: rgba(0, 212, 255, 0.8); margin-bottom: 8px; }
.step-description { font-size: 22px; font-weight: 500; line-height: 1.4; margin-bottom: 16px; }
.step-meta { display: flex; justify-content: space-between; align-items: center; }
.time-estimate { font-size: 13px; color: rgba(255, 255, 255, 0.5); }
.depth-indicator { display: flex; gap: 5px; }
.depth-dot { width: 8px; height: 8px; border-radius: 50%; background: rgba(255, 255, 255, 0.2); }
.depth-dot.filled { background: #00d4ff; }
.encouragement { font-size: 15px; font-style: italic; color: rgba(255, 255, 255, 0.5); margin-bottom: 24px; }
.anchor-reminder { margin-top: 32px; font-size: 12px; color: rgba(255, 255, 255, 0.4); }
.anchor-reminder strong { color: rgba(255, 255, 255, 0.6); }
)"));
    // Always five dots, filled while i is at most the depth. Depth 3 fills the first three; 0 or
    // less fills none, and anything above 5 fills all five.
    QString dots;
    for (int i = 1; i <= 5; ++i)
        dots += step.depth >= i ? QStringLiteral("<span class=\"depth-dot filled\"></span>")
                                : QStringLiteral("<span class=\"depth-dot\"></span>");

    // The description, encouragement and anchor are escaped. The minutes are printed as a number.
    const QString content =
        QStringLiteral("<div class=\"icon\">🧭</div>\n"
                       "<p class=\"message\">Looks like you're drifting. Here's your next step:</p>\n"
                       "<div class=\"step-card\">\n<p class=\"step-label\">Next Step</p>\n"
                       "<p class=\"step-description\">") +
        escapeHTML(step.description) +
        QStringLiteral("</p>\n<div class=\"step-meta\"><span class=\"time-estimate\">~") +
        number(step.estimatedMinutes) + QStringLiteral(" min</span><div class=\"depth-indicator\">") + dots +
        QStringLiteral("</div></div>\n</div>\n<p class=\"encouragement\">\"") + escapeHTML(step.encouragement) +
        QStringLiteral("\"</p>\n<button class=\"button\" onclick=\"window.history.back()\">← Back to Work</button>\n"
                       "<p class=\"anchor-reminder\">Anchor: <strong>") +
        escapeHTML(anchor) + QStringLiteral("</strong></p>\n");
    return document(QStringLiteral("Depth Guide - Halvane"), driftStyle(), css, content);
}

QString BlockedPage::page(const BlockedPageState &state) {
    // Drifting without a current step falls back to the blocked page.
    if (state.isDrifting && state.currentStep)
        return driftPage(*state.currentStep, state.currentAnchor);
    return blockedPage(state);
}

QByteArray BlockedPage::httpResponse(const QString &page) {
    // Content-Length has to count bytes of the UTF-8 body, not QString characters; the 🤿 icon
    // alone is 4 bytes.
    const QByteArray body = page.toUtf8();
    QByteArray response;
    // 160 bytes cover the fixed head lines plus the length digits, so appending does not
    // reallocate.
    response.reserve(body.size() + 160);
    response += "HTTP/1.1 200 OK\r\n"
                "Content-Type: text/html; charset=utf-8\r\n"
                "Content-Length: ";
    response += QByteArray::number(body.size());
    response += "\r\n"
                "Connection: close\r\n"
                "Cache-Control: no-cache\r\n"
                "\r\n";
    response += body;
    return response;
}

QByteArray BlockedPage::refusal() {
    // Content-Length 10 is the nine letters of "Forbidden" plus its newline.
    return QByteArrayLiteral("HTTP/1.1 403 Forbidden\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: 10\r\n"
                             "Connection: close\r\n"
                             "Cache-Control: no-cache\r\n"
                             "\r\n"
                             "Forbidden\n");
}

bool BlockedPage::isForThisServer(const QByteArray &received, quint16 port) {
    // Only complete lines count; the head ends at the first empty line.
    QList<QByteArrayView> lines;
    // A last line with no '\n' after it is never counted, and the loop stops at the first empty
    // line, so body bytes are never read as headers.
    for (qsizetype start = 0;;) {
        const qsizetype end = received.indexOf('\n', start);
        if (end < 0)
            break;
        QByteArrayView line(received.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines.append(line);
        start = end + 1;
    }
    if (lines.isEmpty())
        return false;
    // "METHOD /target HTTP/x.y": an absolute target would name a host of its own.
    const QList<QByteArray> requestLine = lines.first().toByteArray().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(1).startsWith('/') || !requestLine.at(2).startsWith("HTTP/"))
        return false;

    const QByteArray portText = QByteArray::number(port);
    int hosts = 0;
    bool matches = false;
    // Every Host header is counted, but `matches` reflects only the last one; the hosts == 1 test
    // then refuses any request with two. The value is trimmed and lower-cased, so "LocalHost:8080"
    // matches on port 8080, while "localhost" with no port never does.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.first(colon).compare("host", Qt::CaseInsensitive) != 0)
            continue;
        ++hosts;
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed().toLower();
        matches = value == "127.0.0.1:" + portText || value == "localhost:" + portText;
    }
    return hosts == 1 && matches;
}

qsizetype BlockedPage::headLength(QByteArrayView received, qsizetype from) {
    // An empty line: a line end at the very start, or two with at most a carriage return between them.
    for (qsizetype end = received.indexOf('\n', from); end >= 0; end = received.indexOf('\n', end + 1)) {
        if (end == 0 || received.at(end - 1) == '\n' || (end == 1 && received.at(0) == '\r') ||
            (end >= 2 && received.at(end - 1) == '\r' && received.at(end - 2) == '\n'))
            return end + 1;
    }
    return -1;
}

bool BlockedPage::cannotBeHead(QByteArrayView bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above are let through, so UTF-8 text in a head is not refused.
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f)
            return true;
    }
    return false;
}

QByteArray BlockedPage::answer(const QByteArray &received, const BlockedPageState &state, quint16 port) {
    if (received.isEmpty())
        return {};
    const qsizetype head = headLength(received);
    // A whole head is checked only up to its end, so body bytes are ignored. An unfinished one is
    // checked in full, so a TLS hello is refused at once instead of waiting for an empty line that
    // never comes. This runs before the completeness test for that reason.
    if (cannotBeHead(QByteArrayView(received).first(head < 0 ? received.size() : head)))
        return refusal();
    if (head < 0)
        return {};
    if (!isForThisServer(received, port))
        return refusal();
    return httpResponse(page(state));
}

} // namespace halvane
