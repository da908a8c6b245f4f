/*
 * Tests CommaList's rules for reading, checking and writing comma-separated entries, and the
 * defaults BlockingSettings reads from user defaults. The appended output is fed back through
 * read, so writing and reading are checked against each other. Reading a setting must leave the
 * store empty, and an explicitly stored value wins over the default.
 */
#include "blocking/blocking_settings.h"
#include "blocking/comma_list.h"
#include "session/dive_mode.h"
#include "support/in_memory_user_defaults.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

TEST(CommaListTest, ReadingSplitsDropsEmptyPiecesTrimsAndKeepsOrderAndDuplicates) {
    struct Case {
        const char *text;
        QStringList entries;
    };
    // A piece is dropped only if it is empty before trimming. Trimming removes horizontal blanks,
    // including no-break, em and ideographic spaces, but not line breaks. Case and duplicates are
    // kept.
    const Case cases[] = {
        {"", {}},
        {",", {}},
        {"a.com", {"a.com"}},
        {",a.com", {"a.com"}},
        {"b.com,a.com,b.com", {"b.com", "a.com", "b.com"}},
        {" a.com ,\tb.com\t,,c.com,", {"a.com", "b.com", "c.com"}},
        // A piece of blanks is not empty before trimming: it reads as one empty entry.
        {"a.com, ,b.com", {"a.com", "", "b.com"}},
        {"\u00a0a.com\u2003,\u3000b.com", {"a.com", "b.com"}},
        // Line breaks are no horizontal space and stay.
        {"a.com\n,\rb.com", {"a.com\n", "\rb.com"}},
        {"A.com,a.com", {"A.com", "a.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommaList::read(QString::fromUtf8(c.text)), c.entries);
    }
}

TEST(CommaListTest, StorableEntriesReadBackAsThemselves) {
    // Refused are the empty string, commas, leading or trailing blanks, line breaks and other
    // control characters, the line separator and DEL. A piece holding any of these would not read
    // back as itself.
    const QStringList refused{"",     "a,b",      " a.com",       "a.com\t",     "a\nb",
                              "a\rb", "a\u0001b", "a\u2028b.com", "\u00a0a.com", "a\u007fb"};
    for (const QString &entry : refused) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_FALSE(CommaList::isStorableEntry(entry));
    }
    const QStringList accepted{"a.com", "com.tinyspeck.slackmacgap", "https://x.org/path?q=1", "my app", "ünï.com"};
    for (const QString &entry : accepted) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_TRUE(CommaList::isStorableEntry(entry));
        // Each accepted entry must round-trip both alone and after an existing entry.
        EXPECT_EQ(CommaList::read(CommaList::appended(QString(), entry)), QStringList{entry});
        EXPECT_EQ(CommaList::read(CommaList::appended(QStringLiteral("x.com"), entry)), (QStringList{"x.com", entry}));
    }
}

TEST(CommaListTest, WritingAfterAdditionAndRemoval) {
    // A text holding no entry gives way to the entry alone; one holding an entry is kept as it stands.
    for (const auto &[text, stored] :
         std::initializer_list<std::pair<const char *, const char *>>{{"", "a.com"},
                                                                      {",", "a.com"},
                                                                      {" , \t,", "a.com"},
                                                                      {" x.com ,, ", " x.com ,, ,a.com"},
                                                                      {",x.com", ",x.com,a.com"}})
        EXPECT_EQ(CommaList::appended(QString::fromUtf8(text), QStringLiteral("a.com")), QString::fromUtf8(stored))
            << text;
    // Entries are joined with a bare comma; an empty list gives an empty string.
    EXPECT_EQ(CommaList::joined({"a.com", "b.com"}), "a.com,b.com");
    EXPECT_EQ(CommaList::joined({}), "");
}

TEST(BlockingSettingsTest, DefaultsOfTheThreeSettings) {
    test::InMemoryUserDefaults defaults;
    const QStringList domains = BlockingSettings::defaultBlockedDomains(defaults);
    // The defaults are eight domains: quickDip's seven blocked domains, in order, then
    // netflix.com.
    ASSERT_EQ(domains.size(), 8);
    EXPECT_EQ(domains.mid(0, 7), DiveMode::quickDip().blockedDomains);
    EXPECT_EQ(domains.last(), "netflix.com");
    EXPECT_EQ(BlockingSettings::defaultBlockedDomainsText(defaults), domains.join(','));
    EXPECT_FALSE(BlockingSettings::defaultBlockedDomainsText(defaults).contains(' '));
    EXPECT_TRUE(BlockingSettings::alwaysAllowedApps(defaults).isEmpty());
    EXPECT_TRUE(BlockingSettings::alwaysAllowMicrosoftOffice(defaults));
    EXPECT_TRUE(defaults.keys().isEmpty()); // reading writes nothing

    // A stored empty string means no domains, not a fallback to the defaults.
    defaults.setValue(BlockingSettings::defaultBlockedDomainsKey, QString());
    EXPECT_TRUE(BlockingSettings::defaultBlockedDomains(defaults).isEmpty());
    defaults.setValue(BlockingSettings::alwaysAllowMicrosoftOfficeKey, false);
    EXPECT_FALSE(BlockingSettings::alwaysAllowMicrosoftOffice(defaults));
}

} // namespace
