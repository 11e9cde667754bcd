// library-check: the report over a library file filled in the test, and the
// command line's run with the wiki out of reach.
#include "app/bin/cli.hpp"
#include "app/bin/library_check.hpp"
#include "app/library/library_store.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

const std::string kNoCounts =
    "ore        null\nmoon       null\nice        null\ngas        null\npi         null\n"
    "sites      null\nwh         null\nsystems    null\nmissions   null\nguides     null\n";

TEST(LibraryCheck, CountsInKindOrderAndLeftOutInNameOrder) {
    test::TempHome home;
    auto db = open_library_db();
    ASSERT_TRUE(db) << db.error().text;
    ASSERT_TRUE(library_kept_put(*db, "counts", R"({"guides":3,"ore":48,"wh":"x","moon":1.5,"extra":9})"));
    ASSERT_TRUE(library_kept_put(*db, "left_out", R"({"missions":["a","b"],"guides":["c"],"ore":{"n":1},"gas":[]})"));
    EXPECT_EQ(library_check_text({}, &*db),
              "ore        48\nmoon       1.5\nice        null\ngas        null\npi         null\n"
              "sites      null\nwh         \"x\"\nsystems    null\nmissions   null\nguides     3\n"
              "    0 gas\n    1 guides\n    2 missions\n    0 ore\n");

    // A refresh failure comes first and the counts follow; a left_out that is no object adds nothing.
    ASSERT_TRUE(library_kept_put(*db, "counts", "not json"));
    ASSERT_TRUE(library_kept_put(*db, "left_out", "[1,2]"));
    EXPECT_EQ(library_check_text(std::unexpected(Error{"The wiki can't be reached."}), &*db),
              "The wiki can't be reached.\n" + kNoCounts);
}

TEST(LibraryCheck, AFileThatCantBeOpenedEndsTheReportWithItsSentence) {
    EXPECT_EQ(library_check_text({}, nullptr), "The Library's file can't be opened.");
    EXPECT_EQ(library_check_text(std::unexpected(Error{"down"}), nullptr), "down\nThe Library's file can't be opened.");
}

TEST(LibraryCheck, AFirstRunThatCantRefreshReportsTheErrorThenNullCounts) {
    test::TempHome home;
    home.set_env("VANTREL_WIKI_BASE", "http://127.0.0.1:9");
    home.set_env("VANTREL_FUZZWORK_BASE", "http://127.0.0.1:9");
    home.set_env("VANTREL_ESI_BASE", "http://127.0.0.1:9");
    std::ostringstream out, err;
    // "Now" is not "now": the refresh keeps its schedule (and fails the same way here).
    const Strings argv = {"vantrel", "library-check", "Now"};
    EXPECT_EQ(run(argv, {out, err}), kExitOk);
    const std::string text = out.str();
    ASSERT_NE(text.find('\n'), std::string::npos) << text;
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_FALSE(first.empty() || first.starts_with("ore ")) << text;
    // The command line ends the report with a line feed of its own.
    EXPECT_EQ(text.substr(first.size() + 1), kNoCounts + "\n");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vantrel::app::cli
