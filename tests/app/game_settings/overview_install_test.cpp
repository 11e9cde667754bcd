/*
 * Runs apply, update, restore and the automatic job against a temporary game profile with one
 * account file, then checks the messages, the bytes on disk, the backups and the stored record.
 * The fixture writes the universe database and the account file first, and each test changes one
 * condition: open clients, a missing database, a cut file, a blocked backup folder. Most checks
 * come down to comparing the account file with the bytes it held before. Later steps lean on
 * earlier ones, since an update needs an applied setup and its record, and a restore needs a
 * backup.
 */
#include "app/game_settings/overview_install.hpp"

#include "app/game_settings/settings_backups.hpp"
#include "app/records/settings_values.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/game_settings/settings_patch.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "platform/toast.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/installed_universe.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace vantrel::app {
namespace {

namespace gs = domain::game_settings;
using V = gs::SettingsValue;

constexpr std::string_view kLabel = "Account 12345 (pilots not known yet)";
constexpr std::string_view kPve = "\u2665 PvE (Vantrel)";
constexpr std::string_view kLoot = "\u2665 Loot (Vantrel)";
constexpr std::string_view kSpace = "\u2665 Space (Vantrel)";

// A parse failure is recorded as a test failure, yet the helper still returns a none value,
// because ASSERT macros can't be used in a function that returns a value.
V parsed(const std::string& bytes) {
    auto top = gs::parse_client_settings_blob(gs::settings_bytes(bytes));
    EXPECT_TRUE(top) << (top ? "" : top.error().text);
    return top ? std::move(*top) : V::none();
}

// A missing overview section and unreadable presets both come back as the empty set, so comparing
// with a non-empty set also proves that the preset is there.
std::set<int64_t> preset_groups(const std::string& file, std::string_view preset) {
    const V top = parsed(file);
    const V* section = gs::settings_dict_get(top, "overview");
    if (!section) return {};
    return gs::overview_presets_from_settings(*section, preset).value_or(std::set<int64_t>{});
}

// The file with the player's edit of one preset's groups, as the game would save it.
std::string with_preset_groups(const std::string& file, std::string_view preset, const std::vector<int64_t>& groups) {
    const V top = parsed(file);
    // The lookup points into the parsed tree, which stays const, so the edit is made on a clone.
    // Both lookups are dereferenced unchecked: the file must already hold an overview section with
    // presets.
    V presets = gs::clone_value(*gs::settings_dict_get(*gs::settings_dict_get(top, "overview"), "overviewProfilePresets"));
    // The dictionary is the second item of the stored value. Changing it in place leaves the first
    // item as it was.
    V& dict = presets.items[1];
    for (auto& e : dict.entries)
        if (e.key.is(gs::SettingsKind::Text) && e.key.text == preset)
            for (auto& field : e.value.entries)
                if (field.key.text == "groups") field.value = test::settings_numbers(groups);
    const gs::SettingsEdit edit{{"overview", "overviewProfilePresets"}, std::move(presets)};
    // One edit is passed as a span of length one. On failure the unchanged file is returned, so
    // the caller's later group checks fail as well.
    auto patched = gs::patch_settings(gs::settings_bytes(file), std::span(&edit, 1));
    EXPECT_TRUE(patched);
    return patched ? std::string(patched->begin(), patched->end()) : file;
}

class OverviewInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // apply_overview needs the group list, so the database goes in before any test body runs.
        // The original bytes are kept in memory as the reference for every "nothing changed"
        // check.
        test::write_installed_universe(test::kOverviewGroupRows);
        original = test::overview_account_file();
        account = env.write_account(12345, original);
    }
    std::string current() const { return test::read_file(account); }
    std::optional<fs::path> backup() const { return latest_settings_backup("core_user_12345.dat"); }

    // GoogleTest builds a new fixture object for each test, so an account file, backup or client
    // count set in one test doesn't reach the next.
    test::GameSettingsHome env;
    std::string original;
    fs::path account;
};

TEST_F(OverviewInstall, ApplyPutsTheSetupInAfterASealedBackupAndTouchesNothingElse) {
    const OverviewRunResult run = apply_overview();
    EXPECT_EQ(run.message, fmt::format("Vantrel's overview is on for {}. It shows at the next login.", kLabel));
    EXPECT_TRUE(run.ok);

    const auto saved = backup();
    ASSERT_TRUE(saved);
    // A backup lies at backup folder / run folder / file name, hence two steps up.
    EXPECT_EQ(saved->parent_path().parent_path(), settings_backup_dir());
    EXPECT_NE(test::read_file(*saved), original) << "sealed, not plain";
    // A failed read turns into an empty string, which can't equal the original, so it shows as a
    // mismatch instead of a crash.
    EXPECT_EQ(core::read_sealed_file(*saved).value_or(""), original);
    EXPECT_EQ(test::names_in(env.profile), (std::set<std::string>{"core_user_12345.dat"})) << "no temporary file left";

    // What lies before and after the overview section is byte for byte as the game wrote it.
    const std::string now = current();
    const V old_top = parsed(original), new_top = parsed(now);
    // The original is encoded once more with none in place of the overview value. The first byte
    // where the two differ marks the start of that value, so the test needs no knowledge of fixed
    // offsets.
    const std::string without = test::encode_settings_file(test::settings_dict({
        {"windows", gs::clone_value(*gs::settings_dict_get(old_top, "windows"))},
        {"overview", V::none()},
        {"ui", gs::clone_value(*gs::settings_dict_get(old_top, "ui"))},
    }));
    size_t head = 0;
    while (head < without.size() && without[head] == original[head]) ++head;
    // The none value takes one byte, and what follows it is the part after the overview. If the
    // shortened file had 100 bytes and differed first at index 40, head would be 40 and tail 59.
    const size_t tail = without.size() - head - 1;
    // With a head of 0 the prefix comparison below would match two empty strings and prove
    // nothing.
    ASSERT_GT(head, 8u);
    EXPECT_EQ(now.substr(0, head), original.substr(0, head));
    EXPECT_EQ(now.substr(now.size() - tail), original.substr(original.size() - tail));

    const V* section = gs::settings_dict_get(new_top, "overview");
    ASSERT_TRUE(section);
    const V* active = gs::settings_dict_get(*section, "activeOverviewPreset");
    ASSERT_TRUE(active && active->is(gs::SettingsKind::Tuple) && active->items.size() == 2);
    EXPECT_TRUE(active->items[0].is(gs::SettingsKind::Int));
    EXPECT_EQ(active->items[1].text, kPve);
    const auto tabs = gs::read_overview_tabs(*section);
    // This has to be an ASSERT, since the next line reads index 4.
    ASSERT_EQ(tabs.size(), 5u) << "four tabs and the player's D-scan tab";
    EXPECT_EQ(tabs[4].preset, "Deep Scan");
    EXPECT_EQ(preset_groups(now, "My preset"), (std::set<int64_t>{25})) << "the player's preset stays";

    // What the program wrote is on record, per preset.
    const auto applied = settings_get(kOverviewAppliedKey);
    ASSERT_TRUE(applied.is_object());
    // The record is keyed by the account id as text, then by preset name, and holds an array of
    // group ids. Comparing the serialized text also fixes their ascending order.
    const auto& record = applied.as_object().at("12345").as_object();
    EXPECT_EQ(boost::json::serialize(record.at(kLoot)), "[186]");
    EXPECT_EQ(boost::json::serialize(record.at(kPve)), "[25,26]");
}

TEST_F(OverviewInstall, NothingIsWrittenWhileAClientRunsOrTheScanFails) {
    struct Case {
        size_t clients;
        bool failing;
        std::string open;
    };
    // The last row has no clients but a scan that fails, and it expects the text for one open
    // client: a scan without an answer counts as a running game.
    const Case cases[] = {
        {1, false, "1 EVE client is open: close every client (not just log out) first"},
        {2, false, "2 EVE clients are open: close every client (not just log out) first"},
        {0, true, "1 EVE client is open: close every client (not just log out) first"},
    };
    // The rows share one account file, which works because each run must leave it untouched.
    for (const Case& c : cases) {
        env.scan->clients = c.clients;
        env.scan->failing = c.failing;
        const OverviewRunResult run = apply_overview();
        EXPECT_EQ(run.message, fmt::format("Not changed: {}: {}.", kLabel, c.open));
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(current(), original);
        // Not even the folder may appear, so the client check has to come before the backup step.
        EXPECT_FALSE(fs::exists(settings_backup_dir()));
    }
    // An update only refuses accounts with groups to add: here the setup isn't in.
    env.scan->clients = 1;
    env.scan->failing = false;
    EXPECT_EQ(add_new_overview_groups().message, kUpToDateText);
    // No backup exists at this point, yet the answer is about the open client, so that check comes
    // before the search for a backup.
    const auto restore = restore_overview_backup(12345);
    EXPECT_EQ(restore.message, "Not now: 1 EVE client is open: close every client (not just log out) first.");
    EXPECT_FALSE(restore.ok);
}

TEST_F(OverviewInstall, WithoutTheGroupListNothingIsWritten) {
    fs::remove(core::universe_db_path());
    const OverviewRunResult apply = apply_overview();
    EXPECT_EQ(apply.message, kApplyStillLoadingText);
    EXPECT_FALSE(apply.ok);
    const OverviewRunResult update = add_new_overview_groups();
    EXPECT_EQ(update.message, kUpdateStillLoadingText);
    EXPECT_FALSE(update.ok);
    EXPECT_EQ(current(), original);
    EXPECT_FALSE(fs::exists(core::universe_db_path())) << "never created by a read";
}

TEST_F(OverviewInstall, UpdateAddsNewGroupsButNeverOnesThePlayerRemoved) {
    ASSERT_TRUE(apply_overview().ok);
    EXPECT_EQ(add_new_overview_groups().message, kUpToDateText);

    // The player takes the frigates out of the PvE preset; CCP adds a container group.
    test::write_file(account, with_preset_groups(current(), kPve, {26}));
    test::write_installed_universe("INSERT INTO inv_groups VALUES (187, 'Cargo Container', 2, 'Celestial', 1);");
    const OverviewRunResult run = add_new_overview_groups();
    EXPECT_EQ(run.message, fmt::format("2 new groups added for {}. It shows at the next login.", kLabel));
    EXPECT_TRUE(run.ok);
    // The count is per preset, not per distinct group: the single group 187 goes into two presets
    // and gives 2.
    EXPECT_EQ(run.groups_added, 2u) << "Loot and Space";
    EXPECT_EQ(preset_groups(current(), kPve), (std::set<int64_t>{26}));
    EXPECT_EQ(preset_groups(current(), kLoot), (std::set<int64_t>{186, 187}));
    EXPECT_EQ(preset_groups(current(), kSpace), (std::set<int64_t>{10, 25, 26, 186, 187}));

    // The removal outlives the update that wrote the file.
    test::write_installed_universe("INSERT INTO inv_groups VALUES (188, 'Ore Wreck', 2, 'Celestial', 1);");
    // Group 188 again lands in two presets. Group 25 must stay out although the previous update
    // rewrote the file without it, so that update must not have lost the knowledge that it was
    // once written.
    EXPECT_EQ(add_new_overview_groups().groups_added, 2u);
    EXPECT_EQ(preset_groups(current(), kPve), (std::set<int64_t>{26}));
    EXPECT_EQ(add_new_overview_groups().message, kUpToDateText);

    // A player's own setup is left alone: an update over it changes nothing.
    test::write_file(account, original);
    EXPECT_EQ(add_new_overview_groups().message, kUpToDateText);
    EXPECT_EQ(current(), original);
}

TEST_F(OverviewInstall, NothingIsWrittenOverABadFileOrWithoutABackup) {
    // A file cut short is no account at all, and stays as it is.
    const std::string cut = original.substr(0, original.size() / 2);
    test::write_file(account, cut);
    const OverviewRunResult none = apply_overview();
    EXPECT_EQ(none.message, kNoAccountsText);
    // Having no account to change counts as success, unlike a refusal for an account that was
    // found.
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(current(), cut);
    EXPECT_EQ(restore_overview_backup(12345).message, kUnknownAccountText);

    // No backup folder: the account file is untouched.
    test::write_file(account, original);
    // A plain file now has the name of the parent folder, so no run folder can be created below
    // it.
    test::write_file(env.home.home() / "backups", "a file where the folder goes");
    const OverviewRunResult run = apply_overview();
    // The reason in the parentheses is left unchecked, and just the text around it is compared.
    EXPECT_TRUE(run.message.starts_with(fmt::format("Not changed: {}: no backup folder (", kLabel))) << run.message;
    EXPECT_TRUE(run.message.ends_with(").")) << run.message;
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(current(), original);
    EXPECT_FALSE(settings_get(kOverviewAppliedKey).is_object()) << "nothing recorded";
}

TEST_F(OverviewInstall, RestorePutsThePreviousFileBackAndKeepsTheCurrentOne) {
    EXPECT_EQ(restore_overview_backup(12345).message, kNoAccountBackupText);
    ASSERT_TRUE(apply_overview().ok);
    const std::string applied = current();
    // The path is taken before the restore, because the restore makes a newer backup and backup()
    // would then return that one.
    const fs::path used = *backup();

    const ActionOutcome restored = restore_overview_backup(12345);
    EXPECT_EQ(restored.message, fmt::format("{}: previous overview is back.", kLabel));
    EXPECT_TRUE(restored.ok);
    EXPECT_EQ(current(), original);
    EXPECT_FALSE(fs::exists(used));
    // The used backup is renamed, not deleted. With its new extension it no longer matches the
    // name that the search looks for.
    EXPECT_TRUE(fs::exists(fs::path(used).replace_extension(".restored")));
    const auto safety = backup();
    ASSERT_TRUE(safety);
    EXPECT_TRUE(safety->parent_path().filename().native().ends_with("-restore"));
    EXPECT_EQ(core::read_sealed_file(*safety).value_or(""), applied);

    // Restoring again undoes the restore.
    EXPECT_TRUE(restore_overview_backup(12345).ok);
    EXPECT_EQ(current(), applied);

    EXPECT_EQ(restore_overview_backup(999).message, kUnknownAccountText);
}

TEST_F(OverviewInstall, ABackupThatDoesntReadAsSettingsIsNotPutBack) {
    const fs::path run = settings_backup_dir() / "2025-12-25-1766664000";
    fs::create_directories(run);
    // Placed by hand, plain: the sealed reader takes it as it is.
    test::write_file(run / "core_user_12345.dat", original.substr(0, original.size() - 3));
    const ActionOutcome restored = restore_overview_backup(12345);
    EXPECT_EQ(restored.message, kBackupNotSettingsText);
    EXPECT_FALSE(restored.ok);
    EXPECT_EQ(current(), original);

    test::write_file(run / "core_user_12345.dat", test::overview_account_file());
    // The account file is first given an empty overview. Without this it would still equal the
    // original, and the last check would pass even if the restore did nothing.
    test::write_file(account, test::encode_settings_file(test::settings_dict({
        {"overview", test::settings_dict({{"tabsettings_new", V::dict({})}, {"overviewProfilePresets", V::dict({})}})}})));
    EXPECT_TRUE(restore_overview_backup(12345).ok) << "a plain backup placed by hand is taken";
    EXPECT_EQ(current(), original);
}

TEST_F(OverviewInstall, TwoAppliesAtOnceLeaveOneGoodFileAndBothBackups) {
    // Both results are dropped, because which call finishes first isn't fixed. What counts is the
    // state on disk after the join.
    std::thread other([] { (void)apply_overview(); });
    (void)apply_overview();
    other.join();
    EXPECT_EQ(preset_groups(current(), kLoot), (std::set<int64_t>{186}));
    std::vector<fs::path> backups;
    for (const auto& run : fs::directory_iterator(settings_backup_dir()))
        backups.push_back(run.path() / "core_user_12345.dat");
    // Two runs must give two run folders. If both calls chose the same folder name, one backup
    // would replace the other and the count would be 1.
    ASSERT_EQ(backups.size(), 2u);
    for (const fs::path& b : backups) {
        const auto bytes = core::read_sealed_file(b);
        ASSERT_TRUE(bytes) << b;
        EXPECT_TRUE(gs::parse_client_settings_blob(gs::settings_bytes(*bytes))) << b;
    }
    EXPECT_EQ(test::names_in(env.profile), (std::set<std::string>{"core_user_12345.dat"}));
}

TEST_F(OverviewInstall, TheJobUpdatesWhileAutoIsOnAndTellsOnlyWhenItAdded) {
    struct Toast {
        std::string title, body, sound;
    };
    std::vector<Toast> toasts;
    // The arguments are views that may end with the call, so they are copied into strings before
    // they are kept.
    const ToastFunction toast = [&](std::string_view t, std::string_view b, std::string_view s) {
        toasts.push_back({std::string(t), std::string(b), std::string(s)});
    };
    ASSERT_TRUE(apply_overview().ok);
    overview_auto_apply(toast);
    EXPECT_TRUE(toasts.empty()) << "nothing to add";

    test::write_installed_universe("INSERT INTO inv_groups VALUES (187, 'Cargo Container', 2, 'Celestial', 1);");
    // The new group is installed before the switch goes off, so the silence that follows is due to
    // the switch and not to a lack of anything to add.
    ASSERT_TRUE(settings_set(kOverviewKey, boost::json::object{{"auto", false}}));
    overview_auto_apply(toast);
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(preset_groups(current(), kLoot).contains(187)) << "auto update off";

    // The group held back above is still waiting, so this run adds it to two presets and sends one
    // message for both.
    ASSERT_TRUE(settings_set(kOverviewKey, boost::json::object{{"auto", "no"}}));
    overview_auto_apply(toast);
    ASSERT_EQ(toasts.size(), 1u) << "only the boolean false turns it off";
    EXPECT_EQ(toasts[0].title, "Overview updated");
    EXPECT_EQ(toasts[0].body, fmt::format("2 new groups added for {}. It shows at the next login.", kLabel));
    EXPECT_EQ(toasts[0].sound, platform::kToastSilentSound);
}

}  // namespace
}  // namespace vantrel::app
