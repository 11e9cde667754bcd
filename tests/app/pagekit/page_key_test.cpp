/*
 * Checks the text key a page's snapshot is stored under, which joins page, character, tab and
 * query with "|". page_snapshot_key builds the key from a request or refuses to, and
 * split_page_key turns the text back into a request. The remaining helpers judge a key by its
 * text: whether the visit is worth recording, and whether a background render may be made for it.
 * The tables tie these together, since a key that one helper writes has to be readable and
 * acceptable to the others.
 */
#include "app/pagekit/page_key.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(PageKey, KeysNameTheViewAndLeaveOutWhatMustNotBeCached) {
    struct Case {
        std::string page;
        std::optional<int64_t> character;
        std::optional<std::string> tab;
        QueryMap query;
        std::optional<std::string> want;
    };
    // A missing character is written as 0 and a missing tab as nothing, so the separators stay in
    // place. Parameters are sorted by name, which puts hub before tab whatever order they came in.
    // Separators inside a name or value are percent-encoded: "a&b=c|d%e" becomes
    // "a%26b%3Dc%7Cd%25e", so they cannot be taken for structure. An expected nullopt means the
    // view gets no key.
    const Case cases[] = {
        {"market", {}, "orders", {{"tab", "orders"}, {"hub", "amarr"}}, "market|0|orders|hub=amarr&tab=orders"},
        {"market", {}, {}, {}, "market|0||"},
        {"character", 90000001, "wallet", {}, "character|90000001|wallet|"},
        {"character", -5, {}, {}, "character|-5||"},
        {"library", {}, {}, {}, std::nullopt},
        {"market", {}, {}, {{"note", "Saved"}}, std::nullopt},
        {"market", {}, {}, {{"bad", ""}}, std::nullopt},
        {"market", {}, {}, {{"refresh", "1"}}, std::nullopt},
        {"pi", {}, {}, {{"view", "Jita"}}, std::nullopt},   // its render stores the view
        {"pi", {}, {}, {}, "pi|0||"},
        {"market", {}, {}, {{"view", "x"}}, "market|0||view=x"},
        {"market", {}, {}, {{"k", "0123abcd"}, {"a", "1"}}, "market|0||a=1"},   // the session token stays out
        {"search", {}, {}, {{"q", "a&b=c|d%e"}}, "search|0||q=a%26b%3Dc%7Cd%25e"},
        {"flips", {}, "x|y&z", {{"n=m", "v"}}, "flips|0|x%7Cy%26z|n%3Dm=v"},
        {"market", {}, {}, {{"b", "2"}, {"B", "1"}, {"a", ""}}, "market|0||B=1&a=&b=2"},   // byte order of names
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> tab;
        if (c.tab) tab = *c.tab;
        EXPECT_EQ(page_snapshot_key(c.page, c.character, tab, c.query), c.want) << c.page;
    }
}

// A value holding "&" or "=", or a tab holding "|", once read back as another request.
TEST(PageKey, EveryKeyReadsBackToTheRequestItWasMadeFrom) {
    // The value "%26" looks encoded already. Its percent sign has to be encoded too, giving
    // "%2526", or it would read back as "&".
    const PageRequest cases[] = {
        {"market", {}, {}, {}},
        {"search", {}, {}, {{"q", "Tom's & co=1"}, {"tab", "items"}}},
        {"flips", {}, "a|b", {{"x", "%26"}, {"y", "100%"}}},
        {"character", 90000001, "skills", {{"refresh", "x"}}},   // dropped: refresh gives no key
        {"mail", {}, {}, {{"", "empty name"}, {"=", "|||"}}},
        {"map", {}, "=", {{"sys", "30000142"}}},
    };
    for (const auto& want : cases) {
        std::optional<std::string_view> tab;
        if (want.tab) tab = *want.tab;
        auto key = page_snapshot_key(want.page, want.character_id, tab, want.query);
        if (want.query.contains("refresh")) {
            EXPECT_FALSE(key);
            continue;
        }
        // The key is dereferenced below, so a refusal has to end the test here.
        ASSERT_TRUE(key) << want.page;
        auto got = split_page_key(*key);
        ASSERT_TRUE(got) << *key;
        EXPECT_EQ(got->page, want.page) << *key;
        EXPECT_EQ(got->character_id, want.character_id) << *key;
        EXPECT_EQ(got->tab, want.tab) << *key;
        EXPECT_EQ(got->query, want.query) << *key;
        // Whatever page_snapshot_key writes must also pass as canonical, or the background
        // renderer would refuse the loader's own keys.
        EXPECT_TRUE(background_renderable_key(*key)) << *key;
    }
}

TEST(PageKey, SplitAcceptsOnlyTheFourFieldForm) {
    struct Case {
        std::string key;
        bool parses;
        std::optional<int64_t> character = {};
        std::optional<std::string> tab = {};
        QueryMap query = {};
    };
    // The character field must be a whole number that fits 64 bits, so "", "+" and twenty nines
    // fail while "+7" passes. Only the first three bars separate fields, which leaves "1|b=2" as
    // one value. In "a=1&b&a=2" the part without "=" is dropped and the later a wins, leaving a=2.
    // An escape that cannot be decoded, such as "%zz", stays as it is.
    const Case cases[] = {
        {"market|x|tab|", false},
        {"market|0||", true},
        {"market", false},
        {"market|0|", false},
        {"market||tab|", false},
        {"market|+|tab|", false},
        {"market|99999999999999999999||", false},
        {"market|+7|t|", true, 7, "t"},
        {"market|-5|t|a=1&b&a=2", true, -5, "t", {{"a", "2"}}},
        {"market|0||a=1|b=2", true, {}, {}, {{"a", "1|b=2"}}},
        {"market|0|%7C|q=%26", true, {}, "|", {{"q", "&"}}},
        {"market|0||n=%zz", true, {}, {}, {{"n", "%zz"}}},
    };
    for (const auto& c : cases) {
        auto got = split_page_key(c.key);
        ASSERT_EQ(got.has_value(), c.parses) << c.key;
        if (!got) continue;
        EXPECT_EQ(got->page, "market") << c.key;
        EXPECT_EQ(got->character_id, c.character) << c.key;
        EXPECT_EQ(got->tab, c.tab) << c.key;
        EXPECT_EQ(got->query, c.query) << c.key;
    }
}

TEST(PageKey, OneOffViewsAreNotWorthAVisit) {
    struct Case { std::string key; bool worth; };
    // Parameters are split before they are decoded, so "text=a%26q%3D1" is one parameter named
    // text, and "q%3D" is a name other than q. An empty q is no search, so that visit still
    // counts.
    const Case cases[] = {
        {"market|0||", true},
        {"search|0||q=tritanium", false},
        {"search|0||q=", true},
        {"mail|0||fwd=12", false},
        {"mail|0||open=1&tab=inbox", false},
        {"lp|0||offer=5", false},
        {"mail|0||view=compose", false},
        {"mail|0|compose|", true},          // the tab field is no query parameter
        {"search|0||text=a%26q%3D1", true}, // an encoded "&q=1" inside a value names no parameter
        {"search|0||q%3D=1", true},
        {"market", true},
    };
    for (const auto& c : cases) EXPECT_EQ(visit_worth_recording(c.key), c.worth) << c.key;
}

TEST(PageKey, BackgroundRendersOnlyForCanonicalCacheableKeys) {
    struct Case { std::string key; bool renderable; };
    // Reading back is not enough: the text must be exactly what page_snapshot_key would write.
    // "00" would be written as 0, "b=1&a=2" in the other order, and "%7c" with capital hex digits.
    const Case cases[] = {
        {"market|0||", true},
        {"character|90000001|wallet|", true},
        {"flips|0|orders|tab=orders", true},
        {"library|0||", false},          // never cached
        {"login|0||", false},            // not a page the renderer keeps warm
        {"market|0||note=x", false},
        {"market|0||refresh=1", false},
        {"market|0||k=abc", false},
        {"market|0|compose|", false},
        {"market|00||", false},          // reads back, but is not the text the loader writes
        {"market|0||b=1&a=2", false},
        {"market|0||a=1&a=2", false},
        {"market|0||a", false},
        {"market|0||q=%7c", false},
        {"x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(background_renderable_key(c.key), c.renderable) << c.key;
        // warmable_page goes by the page name alone, so "library|0||" is warmable here although no
        // background render is allowed for it.
        EXPECT_EQ(warmable_page(c.key), c.key.starts_with("market") || c.key.starts_with("character") ||
                                            c.key.starts_with("flips") || c.key.starts_with("library"))
            << c.key;
    }
}

}  // namespace
}  // namespace vantrel::app
