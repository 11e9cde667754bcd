/*
 * Runs pasted chain text through the import against a real database in a test home, then reads the
 * links back and compares them whole. The import needs the star map for system names, writes links
 * that are newer than the stored ones, and reports skipped and unreadable lines in one message.
 */
#include "app/wormhole/chain_import.hpp"

#include "tests/app/wormhole/chain_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;

std::string text_of(const Result<std::string>& r) { return r ? *r : "error: " + r.error().text; }

class ChainImportTest : public test::ChainHome {};

TEST_F(ChainImportTest, NewerLinksAreWrittenOnceAndTheRestCounted) {
    // The map is checked before the text, so even a bare header gets this error.
    EXPECT_EQ(text_of(import_chain_text("Vantrel chain v1")), "error: The star map isn't loaded yet.");
    install_map();
    start_tracker();
    EXPECT_EQ(text_of(import_chain_text("Vantrel chain v1\n\n")),
              "error: Nothing to import: paste the text from a chain's Copy button.");
    // The empty first line counts, so the Jita line is number 2.
    EXPECT_EQ(text_of(import_chain_text("\nJita > J100001 | x\nnonsense")),
              "error: Line 2: not a chain line. Line 3: not a chain line.");

    const std::string text = fmt::format(
        "Vantrel chain v1\n"
        "Jita > J100001 | - > ABC-123 | B274 | first={0} last={1} life=57600 eol=- mass=critical kind=wormhole | home\n"
        "J100001 > {2} | DEF-456 > - | - | first={0} last={1}\n"
        "\n"
        "J100001 > Nowhere | - > - | - | first={0} last={1} life=86400",
        kT - 600, kT - 60, kDeep);
    auto first = import_chain_text(text);
    EXPECT_EQ(text_of(first),
              "Imported 1 wormhole. 1 skipped: expired, or yours is as new. Line 5: unknown system "
              "J100001 or Nowhere.");
    Link want = test::hole(kHigh, kHome, kT - 600);
    want.last_seen = kT - 60;
    want.sig_b = "ABC-123";
    want.code = "B274";
    want.life = 57600;
    want.critical = true;
    want.note = "home";
    EXPECT_EQ(links(), (LinkMap{{{kHigh, kHome}, want}}));
    // The running tracker must see the import too, not just the database.
    EXPECT_EQ(live_links(), links());

    // The stored link now has the same last sighting, and equal isn't newer, so it joins the
    // skipped ones.
    EXPECT_EQ(text_of(import_chain_text(text)),
              "Imported 0 wormholes. 2 skipped: expired, or yours is as new. Line 5: unknown system J100001 or "
              "Nowhere.");
    EXPECT_EQ(links(), (LinkMap{{{kHigh, kHome}, want}}));
}

TEST_F(ChainImportTest, ANewerImportReplacesTheWholeLinkAndAFailedSaveSaysWhy) {
    install_map();
    Link own = test::hole(kHigh, kHome, kT - 600);
    own.sig_a = "OUR-001";
    own.note = "ours";
    put_link(own);
    const std::string text = fmt::format(
        "Jita > J100001 | - > ABC-123 | - | first={} last={} life=86400 kind=unconfirmed\n"
        "{} > J100001 | - > - | - | first={} last={} life=86400",
        kT - 900, kT - 30, kLow, kT - 900, kT - 30);
    ASSERT_EQ(text_of(import_chain_text(text)), "Imported 2 wormholes.");
    // The expected link has no sig_a and no note: a newer import doesn't merge, so OUR-001 and
    // "ours" are gone.
    Link theirs = test::hole(kHigh, kHome, kT - 900);
    theirs.last_seen = kT - 30;
    theirs.sig_b = "ABC-123";
    theirs.kind = "unconfirmed";
    EXPECT_EQ(links().at({kHigh, kHome}), theirs) << "signatures, note and all";
    EXPECT_EQ(links().at({kLow, kHome}).kind, "WORMHOLE");

    // The table is emptied first; otherwise the same text would be skipped as no newer and never
    // reach the trigger.
    test::chain_sql(
        "DELETE FROM wh_links;"
        "CREATE TRIGGER no_links BEFORE INSERT ON wh_links BEGIN SELECT RAISE(ABORT, 'links are read-only'); END;");
    EXPECT_EQ(text_of(import_chain_text(text)), "error: links are read-only");
}

}  // namespace
}  // namespace vantrel::app
