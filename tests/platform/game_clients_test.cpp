// The game-client rules that need no display: titles, row keys and labels, and
// which processes are game clients, told by processes this test starts with
// the argv[0] or the program file Wine would give them.
#include "platform/desktop/game_clients.hpp"

#include "tests/support/named_process.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace vantrel::platform::game_clients {
namespace {

namespace fs = std::filesystem;

// An exact "EVE" and the prefix "EVE - " with nothing after it both give an empty pilot, which
// still marks a client; nullopt means the title belongs to no client. The prefix is matched by
// case and from the first character, so "eve - Ann" and " EVE - Ann" are both refused.
TEST(GameClients, TitlesKeysAndLabels) {
    struct Case {
        std::string title;
        std::optional<std::string> pilot;
    };
    const Case cases[] = {
        {"EVE", ""},
        {"EVE - Ann Bee ", "Ann Bee"},
        {"EVE - \t Ann Bee\xE2\x80\x83", "Ann Bee"},   // an em space trims too
        {"EVE - ", ""},
        {"EVE Online", std::nullopt},
        {"eve - Ann", std::nullopt},
        {"EVE -Ann", std::nullopt},
        {" EVE - Ann", std::nullopt},
        {"", std::nullopt},
    };
    // The brackets make leading and trailing blanks visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(pilot_from_title(c.title), c.pilot) << "[" << c.title << "]";

    EXPECT_EQ(preview_key("Ann Bee", 4242), "Ann Bee");
    // Without a pilot name the key falls back on the number, so two clients with no pilot still
    // get different keys. The label has no number to show and is the same for both.
    EXPECT_EQ(preview_key("", 4242), "client 4242");
    EXPECT_EQ(preview_label("Ann Bee"), "Ann Bee");
    EXPECT_EQ(preview_label(""), "Character select");
}

TEST(GameClients, TitlesOverTwoHundredFiftySixUnitsReadEmpty) {
    // The prefix is 6 units, and 250 letters bring the title to 256, the longest that is still
    // read.
    const std::string at_limit = "EVE - " + std::string(250, 'a');
    EXPECT_EQ(client_title(at_limit), at_limit);
    // At 257 units the whole title reads as empty; it is not cut back to 256.
    EXPECT_EQ(client_title(at_limit + "a"), "");
    // A character beyond the Basic Multilingual Plane is two UTF-16 units.
    const std::string astral = "EVE - " + std::string(248, 'a') + "\xF0\x9F\x9A\x80";   // 254 + 2
    // This title is 258 bytes of UTF-8 but 6 + 248 + 2 = 256 UTF-16 units, so a limit counted in
    // bytes would wrongly refuse it.
    EXPECT_EQ(client_title(astral), astral);
    EXPECT_EQ(client_title(astral + "a"), "");
    EXPECT_EQ(client_title("EVE - Ann\xFF"), "EVE - Ann\xEF\xBF\xBD") << "a bad byte reads as U+FFFD";
}

TEST(GameClients, TheImageNameDecidesIgnoringAsciiCase) {
    struct Case {
        std::string_view path;
        bool client;
    };
    // Only the part after the last slash of either kind is compared, and it must match whole: a
    // folder called exefile.exe doesn't count, nor does a longer name that begins with it.
    const Case cases[] = {
        {"exefile.exe", true},
        {"C:\\EVE\\bin\\exefile.exe", true},
        {"C:\\EVE\\bin\\EXEFILE.EXE", true},
        {"/home/ann/.wine/drive_c/EVE/bin/ExeFile.exe", true},
        {"C:\\EVE\\bin\\exefile.exe.bak", false},
        {"C:\\EVE\\exefile.exe\\launcher.exe", false},
        {"exefile", false},
        {"/usr/bin/firefox", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_client_image_name(c.path), c.client) << c.path;
}

TEST(GameClients, AProcessIsAClientByItsArgvZeroOrItsProgramFile) {
    const auto dir = test::make_temp_dir("vantrel-clients");
    const fs::path sleep_program = "/bin/sleep";
    ASSERT_TRUE(fs::exists(sleep_program));
    // The copy's mixed-case name is the only thing that can identify the second process below,
    // since its argv[0] names the loader.
    fs::copy_file(sleep_program, dir / "ExeFile.EXE");

    test::NamedProcess wine_path("C:\\Program Files\\EVE\\bin\\exefile.exe", sleep_program);
    test::NamedProcess loader("wine64-preloader", dir / "ExeFile.EXE");
    // A window-like title in argv[0] must not make a process a client.
    test::NamedProcess browser("EVE - Ann", sleep_program);
    // A pid of 0 would mean the process didn't start. Without these checks the browser expectation
    // could pass for the wrong reason, because pid 0 is no client either.
    ASSERT_GT(wine_path.pid(), 0u);
    ASSERT_GT(loader.pid(), 0u);
    ASSERT_GT(browser.pid(), 0u);
    EXPECT_TRUE(is_game_client_process(wine_path.pid())) << "argv[0] as Wine shows it";
    EXPECT_TRUE(is_game_client_process(loader.pid())) << "the program file itself";
    EXPECT_FALSE(is_game_client_process(browser.pid()));
    EXPECT_FALSE(is_game_client_process(static_cast<uint32_t>(::getpid())));
    EXPECT_FALSE(is_game_client_process(0));
    // The started processes are still in scope here; Linux allows the file of a running program to
    // be unlinked.
    fs::remove_all(dir);
}

TEST(GameClients, TheProcessCacheIsEmptiedOncePastFiveHundred) {
    // Process ids far above any the system hands out: each is no client.
    const uint32_t base = 4'000'000'000u;
    // The loop below watches the cache's size rather than counting to a fixed number, because the
    // cache is shared by the whole process and may already hold ids from an earlier test. It
    // leaves i at the first id not yet asked about.
    uint32_t i = 0;
    while (process_cache_size() <= kProcessCacheLimit) EXPECT_FALSE(is_game_client_process(base + i++));
    // Emptying happens on the next insertion, not on reaching the limit, so the cache may hold one
    // entry more than kProcessCacheLimit.
    EXPECT_EQ(process_cache_size(), kProcessCacheLimit + 1);
    EXPECT_FALSE(is_game_client_process(base + i));
    EXPECT_EQ(process_cache_size(), 1u) << "emptied before the new entry went in";
    // The same id as before, since i was not advanced: this lookup is answered from the cache.
    EXPECT_FALSE(is_game_client_process(base + i));
    EXPECT_EQ(process_cache_size(), 1u) << "a cached id is not added again";
}

TEST(GameClients, WithoutADisplayThereAreNoClients) {
    test::TempHome home;
    // nullopt removes the variable, so the calls below have no display to connect to.
    home.set_env("DISPLAY", std::nullopt);
    EXPECT_TRUE(list_top_level_windows().empty());
    EXPECT_EQ(foreground_window(), std::nullopt);
    EXPECT_EQ(find_window_by_title("Ann Bee"), std::nullopt);
    EXPECT_FALSE(bring_to_front(12345).tried);
    // The overload that takes a list needs no display. The name is compared after trimming and
    // without regard to case, and a blank name finds nothing rather than the first client.
    const std::vector<GameClient> clients = {{"Ann Bee", 7, 1, false}, {"Cyd", 9, 2, true}};
    EXPECT_EQ(find_window_by_title(clients, "  ann bee "), 7u);
    EXPECT_EQ(find_window_by_title(clients, "CYD"), 9u);
    EXPECT_EQ(find_window_by_title(clients, "   "), std::nullopt);
    EXPECT_EQ(find_window_by_title(clients, "Bob"), std::nullopt);
}

}  // namespace
}  // namespace vantrel::platform::game_clients
