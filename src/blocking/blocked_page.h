#pragma once

#include "blocking/blocked_page_state.h"

#include <QByteArray>
#include <QString>

namespace halvane {

// The two pages of the local page server and their HTTP wrapping. Pure functions, so the request handling can be
// fuzzed without a socket.
class BlockedPage {
public:
    // Five replacements in this order: & < > " '. The ampersand goes first so existing entities show as typed.
    static QString escapeHTML(const QString &text);

    static QString blockedPage(const BlockedPageState &state);
    static QString driftPage(const AnchorStep &step, const QString &anchor);
    // The drift page while drifting with a step, the blocked page otherwise.
    static QString page(const BlockedPageState &state);

    // The full response: status line, the five head lines and the page as UTF-8.
    static QByteArray httpResponse(const QString &page);

    // The answer to a request for another host: no page, nothing of the state.
    static QByteArray refusal();

    // Whether the request in `received` names this server by the address the browser used: an origin-form target
    // and exactly one Host header reading "127.0.0.1:<port>" or "localhost:<port>". A page under another name that
    // resolves to loopback (DNS rebinding) names its own host and so never reads the anchor or the counts.
    static bool isForThisServer(const QByteArray &received, quint16 port);

    // The length of the request head in `received` through the empty line that ends it; -1 while it is not whole.
    // The empty line is looked for from `from` on (bytes before it already looked at).
    static qsizetype headLength(QByteArrayView received, qsizetype from = 0);
    // Whether `bytes` hold a byte no request head can have: a control character other than tab and the line ends,
    // as the first bytes of a TLS hello are.
    static bool cannotBeHead(QByteArrayView bytes);

    // What a connection's bytes so far are answered with: once the request head is whole, the page for a request to
    // this server (method and path make no difference) and the refusal for anything else; the refusal at once for
    // bytes no request head can hold. Nothing (empty) while the head is still coming.
    static QByteArray answer(const QByteArray &received, const BlockedPageState &state, quint16 port);
};

} // namespace halvane
