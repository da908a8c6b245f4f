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

    // What one connection's first read is answered with. Any bytes at all get the page (method, path and headers
    // make no difference); nothing received gets no answer (empty result).
    static QByteArray answer(const QByteArray &received, const BlockedPageState &state);
};

} // namespace halvane
