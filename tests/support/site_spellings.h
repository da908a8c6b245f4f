#pragma once

#include <QString>

#include <utility>

namespace halvane::test {

// A listed entry and a typed text naming the same site in another spelling: every editor refuses the second.
inline const std::pair<const char *, const char *> sameSiteSpellings[] = {
    {"xn--bcher-kva.de", "bücher.de"}, {"bücher.de", "xn--bcher-kva.de"},        {"bücher.de", "Bücher.de"},
    {"bücher.de", "www.bücher.de"},    {"Bücher.de", "https://BÜCHER.de/kasse"}, {"bücher.de", "bücher.de\u3002"},
    {"reddit.com", "*.reddit.com."},
};

// Entries that block nothing, stored, and the reason their chip gives in every editor.
inline const std::pair<const char *, const char *> notAppliedEntries[] = {
    {"com", "Not applied: \u201Ccom\u201D is an ending many sites share, not one site."},
    {"*.co.uk.", "Not applied: \u201Cco.uk\u201D is an ending many sites share, not one site."},
    {"www.com", "Not applied: \u201Ccom\u201D is an ending many sites share, not one site."},
    {"*.", "Not applied: \u201C*.\u201D names no site."},
    {"www.", "Not applied: \u201Cwww.\u201D names no site."},
};

} // namespace halvane::test
