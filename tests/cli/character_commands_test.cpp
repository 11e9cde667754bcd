// The rules under `chars`, `set` and `get` that need no program run: how a name
// on the command line finds a pilot, which pilots a who-word names, the `chars`
// table's columns and the filling of the path.
#include "app/bin/character_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace vantrel::app::cli {
namespace {

using core::Character;

// The id is the key, so when two pilots share one, the later replaces the earlier. The order of
// the argument does not survive: pilots given as 7, 5 are listed as 5, 7. Taking the vector by
// value lets the pilots be moved out without touching the caller's cases.
core::CharacterStore store_of(std::vector<Character> pilots) {
    core::CharacterStore store;
    for (auto& c : pilots) store.characters[c.character_id] = std::move(c);
    return store;
}

// Sets just what finding and sorting look at. Expiry and needs_relogin keep their defaults, and
// the table test fills them in itself.
Character pilot(int64_t id, std::string name, std::string account = "", bool main = false) {
    Character c;
    c.character_id = id;
    c.name = std::move(name);
    c.account = std::move(account);
    c.main = main;
    return c;
}

// Reduces pilots to their ids in the same order, so one comparison checks both who was chosen and
// how they are sorted.
std::vector<int64_t> ids_of(const std::vector<Character>& pilots) {
    std::vector<int64_t> ids;
    for (const auto& c : pilots) ids.push_back(c.character_id);
    return ids;
}

TEST(ResolveCharacter, FindsByIdThenExactNameThenTheOnePrefix) {
    struct Case {
        std::vector<Character> store;
        std::string text;
        std::variant<int64_t, std::string> want;   // the id found, or the error
    };
    // Twenty nines exceed the int64_t maximum of about 9.2e18, so that text must fall through to
    // the name search and not wrap to some id. "1337" is no stored id but a prefix of "1337
    // Miner", which finds 5. "+-5" has two signs and must not be read as -5 or 5. "ÆRINDEL" passes
    // over "Ærin", which is shorter than the text and so can't start with it.
    const Case cases[] = {
        // The exact rule comes before the prefix rule, whatever the ids.
        {{pilot(5, "Alpha One"), pilot(9, "alpha")}, "ALPHA", int64_t{9}},
        {{pilot(5, "Alpha One"), pilot(7, "Alpha Two")}, "alp", std::string("'alp' is ambiguous: Alpha One, Alpha Two")},
        {{pilot(7, "Alpha Two"), pilot(5, "Alpha One"), pilot(6, "Beta")}, "ALPHA",
         std::string("'ALPHA' is ambiguous: Alpha One, Alpha Two")},
        {{pilot(5, "Alpha One"), pilot(7, "Alpha Two")}, "alpha t", int64_t{7}},
        {{pilot(5, "Alpha One")}, "Gamma", std::string("No character matching 'Gamma'. Run `vantrel chars`.")},
        // Ids, with one sign allowed.
        {{pilot(5, "Alpha One"), pilot(90000001, "Beta")}, "90000001", int64_t{90000001}},
        {{pilot(5, "Alpha One"), pilot(90000001, "Beta")}, "+90000001", int64_t{90000001}},
        {{pilot(-3, "Odd"), pilot(5, "Alpha One")}, "-3", int64_t{-3}},
        // A number that is no stored id is a name like any other.
        {{pilot(5, "1337 Miner")}, "1337", int64_t{5}},
        {{pilot(5, "+ Plus")}, "+", int64_t{5}},
        {{pilot(5, "Alpha One")}, "9", std::string("No character matching '9'. Run `vantrel chars`.")},
        {{pilot(5, "Alpha One")}, "+-5", std::string("No character matching '+-5'. Run `vantrel chars`.")},
        {{pilot(5, "Alpha One")}, "99999999999999999999",
         std::string("No character matching '99999999999999999999'. Run `vantrel chars`.")},
        // Lower-casing covers every letter, not just ASCII.
        {{pilot(5, "Ærindel Øst"), pilot(6, "Ærin")}, "ÆRINDEL", int64_t{5}},
        {{pilot(5, "ΣΟΦΙΑ")}, "σοφια", int64_t{5}},
        {{pilot(5, "Ärger")}, "ä", int64_t{5}},
    };
    for (const auto& c : cases) {
        auto got = resolve_character(store_of(c.store), c.text);
        // The type held by `want` decides which outcome is expected. The assertions in both
        // branches stop the test before a missing pilot or a missing error is read.
        if (std::holds_alternative<int64_t>(c.want)) {
            ASSERT_TRUE(got) << c.text << ": " << got.error().text;
            EXPECT_EQ(got->character_id, std::get<int64_t>(c.want)) << c.text;
        } else {
            ASSERT_FALSE(got) << c.text << " found " << got->name;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.text;
        }
    }
}

TEST(SelectCharacters, NamesGroupsByTheirWords) {
    // In id order: 1 Zed (main, account MAIN), 2 Mira (main, account main),
    // 3 Alpha (account alts), 4 Bea (no account).
    const auto store = store_of({pilot(1, "Zed", "MAIN", true), pilot(2, "Mira", "main", true),
                                 pilot(3, "Alpha", "alts"), pilot(4, "Bea")});
    const auto no_main = store_of({pilot(1, "Zed"), pilot(2, "Mira")});
    struct Case {
        // Points to one of the two stores above, which outlive the table, so the cases need no
        // copies.
        const core::CharacterStore* store;
        std::string who;
        std::variant<std::vector<int64_t>, std::string> want;
    };
    // For "all", both main pilots lead, and "MAIN" sorts before "main" because capitals have lower
    // byte values. Then comes 4, whose empty account sorts before "alts" of 3. A lone "@" asks for
    // the empty account and finds 4. "public" succeeds with no pilots, which differs from the
    // error for a group that turns out empty.
    const Case cases[] = {
        {&store, "public", std::vector<int64_t>{}},
        // Both main flags of a hand-edited file, in store order.
        {&store, "main", std::vector<int64_t>{1, 2}},
        {&no_main, "main", std::string("No main set. Use `vantrel set <name> --main`.")},
        // List order: main pilots first, then by account and name, bytewise.
        {&store, "all", std::vector<int64_t>{1, 2, 4, 3}},
        {&store, "@Main", std::vector<int64_t>{1, 2}},
        {&store, "@alts", std::vector<int64_t>{3}},
        {&store, "@", std::vector<int64_t>{4}},
        {&store, "@corp", std::string("No characters on account 'corp'.")},
        // Words are exact; anything else is a pilot's name.
        {&store, "Main", std::string("No character matching 'Main'. Run `vantrel chars`.")},
        {&store, "ALL", std::string("No character matching 'ALL'. Run `vantrel chars`.")},
        {&store, "mi", std::vector<int64_t>{2}},
        {&store, "4", std::vector<int64_t>{4}},
    };
    for (const auto& c : cases) {
        auto got = select_characters(*c.store, c.who);
        if (std::holds_alternative<std::vector<int64_t>>(c.want)) {
            ASSERT_TRUE(got) << c.who << ": " << got.error().text;
            EXPECT_EQ(ids_of(*got), std::get<std::vector<int64_t>>(c.want)) << c.who;
        } else {
            ASSERT_FALSE(got) << c.who;
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << c.who;
        }
    }
}

TEST(CharacterTable, LinesUpTheColumnsAndSaysWhatEachLoginNeeds) {
    // The half second makes sure that times with a fraction work too, since expiry and clock are
    // doubles.
    const double now = 1'700'000'000.5;
    // Takes its pilot by value and returns the changed copy, so each row below can be written as
    // one expression.
    auto with = [](Character c, double expires_at, bool relogin) {
        c.expires_at = expires_at;
        c.needs_relogin = relogin;
        return c;
    };
    const std::vector<Character> pilots = {
        with(pilot(2117000001, "Mira", "main", true), now + 59, false),
        with(pilot(5, "Ærindel", ""), now + 3600, false),
        with(pilot(6, "A Name Far Longer Than Its Column", "an-account-label-too-long"), now - 1, false),
        with(pilot(7, "Dead Login"), now + 3600, true),
        with(pilot(8, "Exact"), now, false),
        with(pilot(9, "Far Future"), 1e300, false),
    };
    // 59 s rounds down to 0m, and a token that expires exactly now already counts as expired. A
    // needed relogin wins over an hour of validity. 1e300 s is capped at the largest int64_t,
    // because converting it directly would be undefined. "Ærindel" is padded by letters and not
    // bytes, or its row would shift by one. Overlong names and accounts are neither cut nor
    // followed by a space.
    const std::vector<std::string> want = {
        "  Character                   ID          Account       Token",
        "* Mira                        2117000001  main          ok (0m left)",
        "  Ærindel                     5           -             ok (60m left)",
        "  A Name Far Longer Than Its Column6           an-account-label-too-longok (refreshes on use)",
        "  Dead Login                  7           -             RELOGIN NEEDED",
        "  Exact                       8           -             ok (refreshes on use)",
        "  Far Future                  9           -             ok (9223372036854775807m left)",
    };
    // The rows keep the order of the input, so sorting has to happen before this call; the header
    // comes first.
    EXPECT_EQ(character_table(pilots, now), want);
}

TEST(FillCharacterPath, ReplacesEveryCharacterPlaceholderAndNoOther) {
    struct Case {
        std::string path, want;
    };
    // The corporation and alliance placeholders must survive, because `get` later refuses a path
    // that still has them. One without its closing brace is left as it is. Two placeholders side
    // by side are both replaced, giving 90000001 twice in a row.
    const Case cases[] = {
        {"/characters/{character_id}/wallet/", "/characters/90000001/wallet/"},
        {"/characters/{character_id}/mail/{character_id}", "/characters/90000001/mail/90000001"},
        {"/corporations/{corporation_id}/{alliance_id}", "/corporations/{corporation_id}/{alliance_id}"},
        {"/characters/{character_id", "/characters/{character_id"},
        {"{character_id}{character_id}", "9000000190000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_character_path(c.path, 90000001), c.want) << c.path;
}

}  // namespace
}  // namespace vantrel::app::cli
