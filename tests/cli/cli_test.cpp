// How the command line picks its command word and answers words it does not know.
#include "app/bin/cli.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using Strings = std::vector<std::string>;

// A missing word means serve, even when argv lacks the program's name. An empty word is still a
// word: it comes back as it is and ends up among the unknown ones below.
TEST(CommandLine, NoWordMeansServe) {
    struct Case { Strings argv; std::string want; };
    const Case cases[] = {
        {{}, "serve"},
        {{"vantrel"}, "serve"},
        {{"vantrel", "log"}, "log"},
        {{"vantrel", "", "x"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(command_word(c.argv), c.want) << ::testing::PrintToString(c.argv);
}

TEST(CommandLine, UnknownWordsAnswerTwoLinesAndStatusTwo) {
    const std::string help = std::string(kHelpLine) + "\n";
    struct Case { std::string word; };
    // Words must match exactly: other case, a leading dash, a shortened word or an attached number
    // all count as unknown, and so do the usual help options.
    const Case cases[] = {{"Serve"}, {"SERVE"}, {"--help"}, {"-h"}, {"help"}, {"Jobs"}, {"job"}, {"-jobs"}, {"log5"}, {""}};
    for (const auto& c : cases) {
        std::ostringstream out, err;
        // The extra "5" must not turn up in the message, which names the command word alone.
        const Strings argv = {"vantrel", c.word, "5"};
        EXPECT_EQ(run(argv, {out, err}), kExitUsage) << c.word;
        EXPECT_EQ(out.str(), "") << c.word;
        EXPECT_EQ(err.str(), "Unknown command '" + c.word + "'.\n" + help) << c.word;
    }
}

TEST(CommandLine, JobsListsTheServersTwentyJobsInOrder) {
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "jobs", "ignored"};
    EXPECT_EQ(run(argv, {out, err}), kExitOk);
    // Names and order are both fixed, so a new job has to be entered here at its place.
    EXPECT_EQ(out.str(),
              "library-sync\nwarm-pages\nfinance-sync\nmining-sync\noverview-check\nice-watch\nflip-scan\n"
              "industry-scan\npi-scan\npi-sync\npi-restart\nlp-scan\nindustry-sync\nnotifier\ntracker\n"
              "gank-feed\ngank-sweep\nhaul-scan\nupdate-check\nsite-check\n");
    EXPECT_EQ(err.str(), "");
}

TEST(CommandLine, EveryWordOfTheTableIsUnique) {
    const auto table = command_table();
    // Starting j behind i compares each pair once and no entry with itself.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].word, table[j].word);
}

}  // namespace
}  // namespace vantrel::app::cli
