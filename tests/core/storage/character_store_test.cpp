/*
 * Checks the character store: its listing order, what an upsert keeps, and above all how saves
 * from several stores merge in one file. A store remembers the records it loaded as its baseline.
 * When saving, it compares its own records with that baseline and with what the file holds now,
 * writes the merged result and takes it over as its own state. The tests play the other writers
 * with several stores on one file or with forked child processes, while the fixture's helpers
 * write and read the file without a store.
 */
#include "core/storage/character_store.hpp"

#include "core/storage/config.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vantrel::core {
namespace {

namespace json = boost::json;

// The tokens are derived from the id, so each record's tokens are recognisable. The expiry of 1000
// is the middle value for the merge tests, where 5000 counts as newer and 10 as older.
Character pilot(std::int64_t id, std::string name, std::string account = "", bool main = false) {
    Character c;
    c.character_id = id;
    c.name = std::move(name);
    c.owner_hash = "owner-" + std::to_string(id);
    c.account = std::move(account);
    c.main = main;
    c.access_token = "at-" + std::to_string(id);
    c.refresh_token = "rt-" + std::to_string(id);
    c.expires_at = 1000;
    return c;
}

std::vector<std::int64_t> ids(const std::vector<Character>& list) {
    std::vector<std::int64_t> out;
    for (const auto& c : list) out.push_back(c.character_id);
    return out;
}

// A child process that waits for the parent's go, runs `body` and exits with its result.
class Child {
public:
    explicit Child(std::function<int(Child&)> body) {
        // Both pipes must exist before the fork so that the two processes share them: ready_
        // carries a byte from child to parent, go_ one from parent to child.
        if (pipe(ready_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready_[0]);
            close(go_[1]);
            // Stays 99 when the body throws, which sets that case apart from the 0, 2 and 3 the
            // bodies return.
            int code = 99;
            try {
                code = body(*this);
            } catch (...) {
            }
            // Ends the child at once. A normal return would carry on with the parent's tests in a
            // second process, and exit() would run the cleanup and flush the output buffers copied
            // from the parent.
            _exit(code);
        }
        // With the parent's copy of the write end closed, a child that ends before reporting ready
        // gives end of file, and wait_ready() returns instead of blocking.
        close(ready_[1]);
        close(go_[0]);
    }
    // Called in the child: tell the parent it is ready and wait for the go.
    void ready_and_wait() {
        char c = 'r';
        [[maybe_unused]] auto n = write(ready_[1], &c, 1);
        n = read(go_[0], &c, 1);
    }
    void wait_ready() {
        char c;
        [[maybe_unused]] auto n = read(ready_[0], &c, 1);
    }
    void go() {
        char c = 'g';
        [[maybe_unused]] auto n = write(go_[1], &c, 1);
    }
    // Call it once per child, as it collects the process and closes the parent's pipe ends. It
    // gives the exit code, or -1 if a signal ended the child.
    int finish() {
        int status = 0;
        waitpid(pid_, &status, 0);
        close(ready_[0]);
        close(go_[1]);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

class CharacterStoreTest : public ::testing::Test {
protected:
    test::TempHome home;
    // Declared after home: members are initialised in this order, so config() is asked for the
    // path when the temporary home is already in place.
    fs::path file = config()->characters_file;

    // Writes the file as another process would have saved it.
    void seed(std::vector<Character> records) {
        CharacterMap m;
        for (auto& c : records) m[c.character_id] = c;
        ASSERT_TRUE(write_character_records(file, m));
    }
    CharacterMap on_disk() {
        auto m = read_characters_file(file);
        // A read failure is recorded and an empty map returned, so the calling test goes on to its
        // own checks.
        EXPECT_TRUE(m) << m.error().text();
        return m ? *m : CharacterMap{};
    }
};

TEST_F(CharacterStoreTest, ListsMainFirstThenAccountThenNameByBytes) {
    CharacterStore store;
    upsert_character(store, pilot(1, "x", "b"));
    upsert_character(store, pilot(2, "y", "z", true));
    upsert_character(store, pilot(3, "z", "a"));
    // Pilot 2 leads as the main although its account "z" sorts last; then come the accounts "a"
    // (3) and "b" (1).
    EXPECT_EQ(ids(list_characters(store)), (std::vector<std::int64_t>{2, 3, 1}));

    CharacterStore cases;
    upsert_character(cases, pilot(10, "ana"));
    upsert_character(cases, pilot(11, "Ana"));
    upsert_character(cases, pilot(12, "Ana"));   // ties keep ascending ids
    upsert_character(cases, pilot(13, "Bob", "Alts"));
    // The empty account sorts before "Alts", so 13 is last. Within it "Ana" precedes "ana" because
    // upper-case letters have the smaller byte values.
    EXPECT_EQ(ids(list_characters(cases)), (std::vector<std::int64_t>{11, 12, 10, 13}));
}

TEST_F(CharacterStoreTest, UpsertKeepsWhatOnlyThisProgramKnows) {
    struct Case {
        std::string what;
        std::string new_account;
        std::string want_account;
    };
    const Case cases[] = {
        {"an empty account keeps the label", "", "Main"},
        {"a new label replaces it", "Alts", "Alts"},
    };
    for (const auto& c : cases) {
        CharacterStore store;
        Character stored = pilot(7, "Ana", "Main", true);
        stored.role = "scout";
        stored.goals = {json::value("train Caldari Cruiser")};
        upsert_character(store, stored);

        // A login as it comes in: main is false and there is no role and no goal. Those must come
        // from the stored record, while the name and tokens come from this one.
        Character login = pilot(7, "Ana Renamed", c.new_account);
        login.access_token = "new-at";
        login.needs_relogin = false;
        Character kept = upsert_character(store, login);
        EXPECT_EQ(kept.account, c.want_account) << c.what;
        EXPECT_TRUE(kept.main) << c.what;
        EXPECT_EQ(kept.role, "scout") << c.what;
        EXPECT_EQ(kept.goals, stored.goals) << c.what;
        EXPECT_EQ(kept.name, "Ana Renamed") << c.what;
        EXPECT_EQ(kept.access_token, "new-at") << c.what;
        EXPECT_EQ(get_character(store, 7), kept) << c.what;
    }
}

TEST_F(CharacterStoreTest, MainAccountAndRoleChangeOnlyKnownPilots) {
    CharacterStore store;
    upsert_character(store, pilot(1, "Ana", "", true));
    upsert_character(store, pilot(2, "Bea"));
    set_main_character(store, 2);
    EXPECT_FALSE(get_character(store, 1)->main);
    EXPECT_TRUE(get_character(store, 2)->main);
    // An unknown id is not ignored: no record matches it, so the main flag is cleared on all of
    // them.
    set_main_character(store, 99);
    EXPECT_FALSE(get_character(store, 1)->main);
    EXPECT_FALSE(get_character(store, 2)->main);

    // nullopt means "leave this field alone", so the two calls each set one field and the second
    // doesn't undo the first.
    ASSERT_TRUE(set_account_and_role(store, 1, std::nullopt, "hauler"));
    ASSERT_TRUE(set_account_and_role(store, 1, "Alts", std::nullopt));
    EXPECT_EQ(get_character(store, 1)->role, "hauler");
    EXPECT_EQ(get_character(store, 1)->account, "Alts");

    auto missing = set_account_and_role(store, 42, "x", "y");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No character 42.");
    EXPECT_EQ(missing.error().kind, StoreError::Kind::Message);
}

TEST_F(CharacterStoreTest, SaveAndLoadRoundTrip) {
    // No file exists yet, and that loads as an empty store, not as an error.
    auto store = load_characters();
    ASSERT_TRUE(store) << store.error().text();
    EXPECT_TRUE(store->characters.empty());
    upsert_character(*store, pilot(1, "Ana"));
    upsert_character(*store, pilot(2, "Bea"));
    ASSERT_TRUE(save_characters(*store));
    // After a save the baseline holds what was written, so the next save counts only later changes
    // as this store's own.
    EXPECT_EQ(store->baseline.size(), 2u);
    EXPECT_TRUE(fs::exists(file.parent_path() / "characters.json.lock"));

    auto again = load_characters();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->characters, store->characters);
    remove_character(*again, 1);
    remove_character(*again, 5);   // unknown ids are remembered too, harmlessly
    ASSERT_TRUE(save_characters(*again));
    // The removals are in the file now; forgetting them keeps a later save from removing the same
    // ids again.
    EXPECT_TRUE(again->removed.empty());
    EXPECT_EQ(on_disk().size(), 1u);
    EXPECT_TRUE(on_disk().contains(2));
}

TEST_F(CharacterStoreTest, SavesMergeWhatOtherStoresChanged) {
    seed({pilot(1, "Ana"), pilot(2, "Bea"), pilot(3, "Cid")});
    // All three load before any of them saves, so the second and third save from a baseline that
    // lacks the changes made before them.
    auto first = load_characters_at(file).value();
    auto second = load_characters_at(file).value();
    auto third = load_characters_at(file).value();

    ASSERT_TRUE(set_account_and_role(first, 1, std::nullopt, "scout"));
    ASSERT_TRUE(save_characters(first));
    ASSERT_TRUE(set_account_and_role(second, 2, "Alts", std::nullopt));
    ASSERT_TRUE(save_characters(second));
    auto disk = on_disk();
    EXPECT_EQ(disk.at(1).role, "scout");
    EXPECT_EQ(disk.at(2).account, "Alts");

    // The second store never changed pilot 1, so its save kept the first store's role.
    EXPECT_EQ(second.characters.at(1).role, "scout");

    // A store that knew nothing of either change adds a pilot: both changes survive.
    upsert_character(third, pilot(4, "Dag"));
    ASSERT_TRUE(save_characters(third));
    disk = on_disk();
    EXPECT_EQ(disk.size(), 4u);
    EXPECT_EQ(disk.at(1).role, "scout");
    EXPECT_EQ(disk.at(2).account, "Alts");
}

TEST_F(CharacterStoreTest, NewerTokensInTheFileWinOverAnOlderStoresChange) {
    seed({pilot(1, "Ana")});
    auto stale = load_characters_at(file).value();

    // Another process refreshes pilot 1.
    auto refresher = load_characters_at(file).value();
    Character refreshed = refresher.characters.at(1);
    refreshed.access_token = "fresh-at";
    refreshed.refresh_token = "fresh-rt";
    refreshed.expires_at = 5000;
    upsert_character(refresher, refreshed);
    ASSERT_TRUE(save_characters(refresher));

    // The stale store changes the role and (through an old upsert) its own tokens.
    Character mine = stale.characters.at(1);
    mine.role = "miner";
    mine.access_token = "stale-at";
    mine.needs_relogin = true;
    // Put into the map directly with its old expiry of 1000. The role differs from the baseline
    // and goes to the file, but the file's expiry of 5000 is later, so both tokens, the expiry and
    // the relogin flag are taken from there.
    stale.characters[1] = mine;
    ASSERT_TRUE(save_characters(stale));

    Character got = on_disk().at(1);
    EXPECT_EQ(got.role, "miner");
    EXPECT_EQ(got.access_token, "fresh-at");
    EXPECT_EQ(got.refresh_token, "fresh-rt");
    EXPECT_EQ(got.expires_at, 5000);
    EXPECT_FALSE(got.needs_relogin);

    // A record new in a store that is also in the file takes the file's newer tokens too.
    CharacterStore fresh_login;
    // This store was never loaded, so its path has to be set by hand and its baseline is empty,
    // which makes pilot 1 a new record to it. The account is kept, while the expiry of 10 loses to
    // 5000.
    fresh_login.path = file;
    Character again = pilot(1, "Ana");
    again.account = "Main";
    again.expires_at = 10;
    fresh_login.characters[1] = again;
    ASSERT_TRUE(save_characters(fresh_login));
    got = on_disk().at(1);
    EXPECT_EQ(got.account, "Main");
    EXPECT_EQ(got.access_token, "fresh-at");
    EXPECT_EQ(got.expires_at, 5000);
}

TEST_F(CharacterStoreTest, RemovalsStandAgainstOtherStores) {
    seed({pilot(1, "Ana"), pilot(2, "Bea")});
    auto remover = load_characters_at(file).value();
    auto changer = load_characters_at(file).value();
    auto bystander = load_characters_at(file).value();

    // Changed elsewhere, removed here: gone.
    ASSERT_TRUE(set_account_and_role(changer, 1, "Alts", std::nullopt));
    ASSERT_TRUE(save_characters(changer));
    remove_character(remover, 1);
    ASSERT_TRUE(save_characters(remover));
    EXPECT_FALSE(on_disk().contains(1));

    // Removed elsewhere, changed here: still gone. Unchanged here: still gone.
    ASSERT_TRUE(set_account_and_role(changer, 1, "Mains", "scout"));
    ASSERT_TRUE(save_characters(changer));
    ASSERT_TRUE(save_characters(bystander));
    auto disk = on_disk();
    EXPECT_FALSE(disk.contains(1));
    EXPECT_TRUE(disk.contains(2));
    // The save also updates the store in memory, so the bystander loses the pilot without loading
    // again.
    EXPECT_FALSE(bystander.characters.contains(1));
}

TEST_F(CharacterStoreTest, FileRemovedAfterLoadKeepsOnlyNewRecords) {
    seed({pilot(1, "Ana")});
    auto store = load_characters_at(file).value();
    fs::remove(file);
    // Pilot 2 is not in the baseline and so counts as new. Pilot 1 is in the baseline but no
    // longer on disk, which reads as removed by someone else.
    upsert_character(store, pilot(2, "Bea"));
    ASSERT_TRUE(save_characters(store));
    auto disk = on_disk();
    EXPECT_FALSE(disk.contains(1));
    EXPECT_TRUE(disk.contains(2));
}

TEST_F(CharacterStoreTest, AFileThatCantBeReadBlocksTheSaveAndKeepsTheStore) {
    seed({pilot(1, "Ana")});
    auto store = load_characters_at(file).value();
    remove_character(store, 1);
    upsert_character(store, pilot(2, "Bea"));
    test::write_file(file, "{\"characters\": [");
    auto saved = save_characters(store);
    ASSERT_FALSE(saved);
    // The text has 16 characters, so column 17 is the place just past its end, where the parser
    // wanted more.
    EXPECT_EQ(saved.error().text(), "character file is not valid JSON: incomplete JSON at line 1 column 17");
    EXPECT_EQ(test::read_file(file), "{\"characters\": [");
    // A failed save must leave the removals, records and baseline as they were. Without them the
    // same store couldn't repeat the save below with its changes intact.
    EXPECT_TRUE(store.removed.contains(1));
    EXPECT_TRUE(store.characters.contains(2));
    EXPECT_TRUE(store.baseline.contains(1));

    // Once the file is sound again the same store saves.
    fs::remove(file);
    ASSERT_TRUE(save_characters(store));
    EXPECT_TRUE(on_disk().contains(2));
}

TEST_F(CharacterStoreTest, TwoProcessesSavingAtOnceBothSurvive) {
    seed({pilot(1, "Ana")});
    // Runs inside the child. The exit code tells the parent what went wrong: 2 for loading, 3 for
    // saving. Loading comes before the wait, so the two children start from the same file content.
    auto add_pilot = [this](std::int64_t id, Child& self) {
        auto store = load_characters_at(file);
        if (!store) return 2;
        self.ready_and_wait();
        upsert_character(*store, pilot(id, "Pilot " + std::to_string(id)));
        return save_characters(*store) ? 0 : 3;
    };
    for (int round = 0; round < 5; ++round) {
        std::int64_t a = 100 + round * 2, b = a + 1;
        Child child_a([&](Child& self) { return add_pilot(a, self); });
        Child child_b([&](Child& self) { return add_pilot(b, self); });
        // Both have loaded the same file before either saves.
        child_a.wait_ready();
        child_b.wait_ready();
        // The children are released without waiting for each other, so their saves may overlap or
        // run in either order; the result has to be the same.
        child_a.go();
        child_b.go();
        EXPECT_EQ(child_a.finish(), 0);
        EXPECT_EQ(child_b.finish(), 0);
        auto disk = on_disk();
        EXPECT_TRUE(disk.contains(a)) << "round " << round;
        EXPECT_TRUE(disk.contains(b)) << "round " << round;
        EXPECT_TRUE(disk.contains(1)) << "round " << round;
    }
    // Pilot 1 and two new pilots in each of five rounds, with ids 100 to 109.
    EXPECT_EQ(on_disk().size(), 11u);
}

TEST_F(CharacterStoreTest, APilotRemovedByAnotherProcessStaysRemoved) {
    seed({pilot(1, "Ana"), pilot(2, "Bea")});
    auto mine = load_characters_at(file).value();

    // No handshake is needed: the store above was loaded before the fork, and finish() waits until
    // the removal is on disk. The child works on its own copy of memory, so only the file carries
    // its change back.
    Child remover([&](Child&) {
        auto store = load_characters_at(file);
        if (!store) return 2;
        remove_character(*store, 1);
        return save_characters(*store) ? 0 : 3;
    });
    ASSERT_EQ(remover.finish(), 0);

    // Accepted in memory, since this store still has pilot 1, and dropped on saving. The change to
    // pilot 2 in the same save must still get through.
    ASSERT_TRUE(set_account_and_role(mine, 1, std::nullopt, "scout"));
    ASSERT_TRUE(set_account_and_role(mine, 2, std::nullopt, "hauler"));
    ASSERT_TRUE(save_characters(mine));
    auto disk = on_disk();
    EXPECT_FALSE(disk.contains(1));
    EXPECT_EQ(disk.at(2).role, "hauler");
}

}  // namespace
}  // namespace vantrel::core
