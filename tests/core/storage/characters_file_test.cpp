/*
 * Checks how character records are read, cached, written and locked, using real files in a
 * temporary home. Read tests put text or sealed bytes on disk and compare the records, or the
 * exact error text and kind. Write tests save records, then look at the raw bytes, the unsealed
 * JSON and what reading gives back. The installed sealer is shared by the whole process, so a test
 * that swaps it has to put the previous one back. The lock tests use forked children and a second
 * thread as rival holders.
 */
#include "core/storage/characters_file.hpp"

#include "base/json_read.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

using test::LogCapture;

// Sets the three members a stored record must have and leaves the others at their defaults;
// pilot(7, "Ana") gets the owner hash "owner-7".
Character pilot(std::int64_t id, std::string name) {
    Character c;
    c.character_id = id;
    c.name = std::move(name);
    c.owner_hash = "owner-" + std::to_string(id);
    return c;
}

// Starts a child that takes the lock, tells the parent, holds it for `hold` and exits.
pid_t hold_lock_in_child(const fs::path& characters, std::chrono::milliseconds hold) {
    // The pipe carries one byte, so the parent returns once the child has tried for the lock, not
    // after a guessed delay. A result of -1 means the pipe, the child or the lock could not be
    // had.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto lock = lock_json_file(characters, 0ms);
        char ok = lock ? '1' : '0';
        [[maybe_unused]] auto n = write(fds[1], &ok, 1);
        std::this_thread::sleep_for(hold);
        // _exit skips destructors and exit handlers, so the child can't run the parent's cleanup a
        // second time. The lock goes when the process ends.
        _exit(lock ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 if the child dies without writing. ok
    // then stays 0 and the result is -1, where the parent would otherwise block.
    close(fds[1]);
    char ok = 0;
    [[maybe_unused]] auto n = read(fds[0], &ok, 1);
    close(fds[0]);
    return ok == '1' ? pid : -1;
}

int wait_child(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, distinct from the exit codes 0 and 1 of
    // hold_lock_in_child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CharactersFile : public ::testing::Test {
protected:
    test::TempHome home;
    fs::path file = home.home() / "data" / "characters.json";

    // Makes the folder but not the file, so a test starts with characters.json missing and can
    // write it directly.
    void SetUp() override { fs::create_directories(file.parent_path()); }
};

// The outer shape is read leniently: [], {} and a "characters" member that is no list all give an
// empty store. Records are strict about required members, duplicates and the types of main and
// scopes, but pass over unknown members and tokens that aren't strings.
TEST_F(CharactersFile, ReadsWhatStoredFilesHold) {
    const std::string minimal = R"({"character_id": 7, "name": "Ana", "owner_hash": "o7"})";
    struct Case {
        std::string what;
        std::string text;
        // Either the error text, or a check of the records read.
        std::variant<std::string, std::function<void(const CharacterMap&)>> want;
    };
    const Case cases[] = {
        {"an empty file", "", std::string("character file is not valid JSON: incomplete JSON at line 1 column 1")},
        {"a syntax error names its place", "{\n  \"characters\": [x]\n}",
         std::string("character file is not valid JSON: syntax error at line 2 column 18")},
        {"[] is an empty store", "[]", [](const CharacterMap& m) { EXPECT_TRUE(m.empty()); }},
        {"{} is an empty store", "{}", [](const CharacterMap& m) { EXPECT_TRUE(m.empty()); }},
        {"characters that are not a list", R"({"characters": {"a": 1}})", [](const CharacterMap& m) { EXPECT_TRUE(m.empty()); }},
        {"no owner hash", R"({"characters": [{"character_id": 7, "name": "Ana"}]})",
         std::string("character file is not valid JSON: missing field `owner_hash`")},
        {"no id", R"({"characters": [{"name": "Ana", "owner_hash": "o"}]})",
         std::string("character file is not valid JSON: missing field `character_id`")},
        {"main as a number", R"({"characters": [{"character_id": 7, "name": "Ana", "owner_hash": "o", "main": 1}]})",
         std::string("character file is not valid JSON: invalid type for field `main`: expected true or false, found an integer")},
        {"id as a decimal", R"({"characters": [{"character_id": 7.0, "name": "Ana", "owner_hash": "o"}]})",
         std::string("character file is not valid JSON: invalid type for field `character_id`: expected a 64-bit integer, found a floating-point number")},
        {"a scope that is not a string",
         R"({"characters": [{"character_id": 7, "name": "Ana", "owner_hash": "o", "scopes": ["a", 2]}]})",
         std::string("character file is not valid JSON: invalid type for field `scopes`: expected an array of strings, found an integer")},
        {"a member given twice",
         R"({"characters": [{"character_id": 7, "name": "Ana", "name": "Bea", "owner_hash": "o"}]})",
         std::string("character file is not valid JSON: duplicate field `name`")},
        {"an element that is a string", R"({"characters": ["Ana"]})",
         std::string("character file is not valid JSON: invalid type: expected a character object, found a string")},
        {"an element that is null", R"({"characters": [null]})",
         std::string("character file is not valid JSON: invalid type: expected a character object, found null")},
        {"only the required members", "{\"characters\": [" + minimal + "]}",
         [](const CharacterMap& m) {
             // ASSERT_EQ returns from the enclosing function, here just the lambda, so these
             // checks must return void.
             ASSERT_EQ(m.size(), 1u);
             Character want = pilot(7, "Ana");
             want.owner_hash = "o7";
             EXPECT_EQ(m.at(7), want);
         }},
        {"tokens missing or not strings, other members unknown",
         R"({"characters": [{"character_id": 7, "name": "Ana", "owner_hash": "o", "refresh_token": 12, "colour": "red"}]})",
         [](const CharacterMap& m) {
             // The number 12 counts as no token. It neither fails the read nor sets needs_relogin,
             // unlike a sealed token that can't be opened.
             EXPECT_EQ(m.at(7).refresh_token, "");
             EXPECT_EQ(m.at(7).access_token, "");
             EXPECT_FALSE(m.at(7).needs_relogin);
         }},
        {"the later of two records with one id wins",
         R"({"characters": [{"character_id": 7, "name": "Ana", "owner_hash": "o"}, {"character_id": 7, "name": "Bea", "owner_hash": "o"}]})",
         [](const CharacterMap& m) {
             ASSERT_EQ(m.size(), 1u);
             EXPECT_EQ(m.at(7).name, "Bea");
         }},
        {"every member", R"({"characters": [{"access_token": "at", "account": "Alts", "character_id": 90000001,
            "expires_at": 1700000000, "goals": [{"b": 1, "a": [true]}, "x"], "main": true, "name": "Ana",
            "needs_relogin": true, "owner_hash": "o", "refresh_token": "rt", "role": "hauler", "scopes": ["s1", "s2"]}]})",
         [](const CharacterMap& m) {
             const Character& c = m.at(90000001);
             EXPECT_EQ(c.access_token, "at");
             EXPECT_EQ(c.refresh_token, "rt");
             EXPECT_EQ(c.account, "Alts");
             EXPECT_EQ(c.expires_at, 1700000000.0);
             EXPECT_EQ(c.scopes, (std::vector<std::string>{"s1", "s2"}));
             EXPECT_TRUE(c.main);
             EXPECT_TRUE(c.needs_relogin);
             EXPECT_EQ(c.role, "hauler");
             ASSERT_EQ(c.goals.size(), 2u);
             EXPECT_EQ(c.goals[0], json::parse(R"({"b": 1, "a": [true]})"));
         }},
    };
    for (const auto& c : cases) {
        test::write_file(file, c.text);
        auto got = read_characters_file(file);
        if (auto* want = std::get_if<std::string>(&c.want)) {
            ASSERT_FALSE(got) << c.what;
            EXPECT_EQ(got.error().text(), *want) << c.what;
            // Text that was read but makes no valid store is Kind::Format; a file that can't be
            // unsealed is Kind::File, as the next test shows.
            EXPECT_EQ(got.error().kind, StoreError::Kind::Format) << c.what;
        } else {
            ASSERT_TRUE(got) << c.what << ": " << got.error().text();
            SCOPED_TRACE(c.what);
            std::get<1>(c.want)(*got);
        }
    }
}

// No file means no pilots yet and is a success. A sealed file that can't be opened must be an
// error, or a caller would take the records in it for gone.
TEST_F(CharactersFile, MissingFileIsAnEmptyStoreButAnUnreadableOneIsAFileError) {
    auto none = read_characters_file(file);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // A sealed file this user's key can't open.
    test::write_file(file, std::string(kSealHeader) + "garbage");
    auto sealed = read_characters_file(file);
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().kind, StoreError::Kind::File);
    EXPECT_EQ(sealed.error().text(), "character file: " + std::string(test::TestSealer::kNotMine));
}

// Counts what it opens, so a test sees when the file was read and decoded again.
struct CountingSealer : test::TestSealer {
    std::atomic<int> opened{0};
    Result<std::string> unprotect(std::string_view blob) override {
        ++opened;
        return TestSealer::unprotect(blob);
    }
};

// The sealer's count tells whether a read decoded the file again. One decode may open several
// sealed pieces, the file and its tokens, so the test asks whether the count rose, not by how
// much.
TEST_F(CharactersFile, TheKeptCopyIsDecodedOncePerVersionOfTheFile) {
    auto counting = std::make_shared<CountingSealer>();
    auto previous = set_sealer(counting);
    Character ana = pilot(7, "Ana");
    ana.access_token = "at";
    ASSERT_TRUE(write_character_records(file, {{7, ana}}));
    // Another process's save, the way the desktop and console programs share the file.
    const auto saved_elsewhere = [&](std::string name) {
        // Returns the save as a function, so it runs when its case comes up and not while the
        // table is built. The name is copied because the parameter is gone by then.
        return [&, name] {
            // The child works on its own copy of memory, so its save can't refresh the copy kept
            // here or raise the count here. This process can notice the change through the file
            // alone.
            EXPECT_EQ(test::in_child([&] {
                          Character c = ana;
                          c.name = name;
                          return write_character_records(file, {{7, c}}) ? 0 : 1;
                      }),
                      0);
        };
    };
    struct Case {
        std::string what;
        std::function<void()> change;
        std::optional<std::string> want_name;   // none: no pilot at all
        bool decoded;
    };
    // The cases run in order and build on each other. Saving Bea twice, then Cid, shows that
    // neither equal text nor equal length may pass for an unchanged file. Once the file is
    // removed, the kept copy must not be served, and there is nothing to decode.
    const Case cases[] = {
        {"the first read", [] {}, "Ana", true},
        {"nothing changed", [] {}, "Ana", false},
        {"nothing changed, again", [] {}, "Ana", false},
        {"renamed by another process", saved_elsewhere("Bea"), "Bea", true},
        {"saved again with the same text", saved_elsewhere("Bea"), "Bea", true},
        {"a name of the same length", saved_elsewhere("Cid"), "Cid", true},
        {"the file removed", [&] { fs::remove(file); }, std::nullopt, false},
        {"the file back", saved_elsewhere("Dee"), "Dee", true},
    };
    for (const auto& c : cases) {
        c.change();
        const int before = counting->opened;
        auto got = read_characters_cached(file);
        ASSERT_TRUE(got) << c.what << ": " << got.error().text();
        if (c.want_name) {
            ASSERT_EQ((*got)->size(), 1u) << c.what;
            EXPECT_EQ((*got)->at(7).name, *c.want_name) << c.what;
            EXPECT_EQ((*got)->at(7).access_token, "at") << c.what;
        } else {
            EXPECT_TRUE((*got)->empty()) << c.what;
        }
        EXPECT_EQ(counting->opened > before, c.decoded) << c.what;
    }

    // A damaged version is reported each time, and the next good one read again.
    test::write_file(file, "{");
    // Asked twice because a failure must not be remembered as a good result, nor may the second
    // call fall back to the last good copy, Dee.
    EXPECT_EQ(read_characters_cached(file).error().kind, StoreError::Kind::Format);
    EXPECT_EQ(read_characters_cached(file).error().kind, StoreError::Kind::Format);
    saved_elsewhere("Eve")();
    EXPECT_EQ(read_characters_cached(file).value()->at(7).name, "Eve");
    set_sealer(previous);
}

// Pins the exact text inside the seal: members in alphabetical order, even within goals, records
// by ascending id, expires_at with a decimal point and no final line feed. Bea is passed first but
// has the higher id, so her record comes second.
TEST_F(CharactersFile, WritesTheFixedPrettyForm) {
    Character a = pilot(90000002, "Bea");
    Character b = pilot(90000001, "Ana");
    b.scopes = {"esi-skills.read_skills.v1"};
    b.expires_at = 1700000000;
    b.main = true;
    b.goals = {json::parse(R"({"z": 1, "a": 2.5})")};
    ASSERT_TRUE(write_character_records(file, {{a.character_id, a}, {b.character_id, b}}));

    auto plain = read_sealed_file(file);
    ASSERT_TRUE(plain) << plain.error().text;
    EXPECT_EQ(*plain, R"({
  "characters": [
    {
      "access_token": "",
      "account": "",
      "character_id": 90000001,
      "expires_at": 1700000000.0,
      "goals": [
        {
          "a": 2.5,
          "z": 1
        }
      ],
      "main": true,
      "name": "Ana",
      "needs_relogin": false,
      "owner_hash": "owner-90000001",
      "refresh_token": "",
      "role": "",
      "scopes": [
        "esi-skills.read_skills.v1"
      ]
    },
    {
      "access_token": "",
      "account": "",
      "character_id": 90000002,
      "expires_at": 0.0,
      "goals": [],
      "main": false,
      "name": "Bea",
      "needs_relogin": false,
      "owner_hash": "owner-90000002",
      "refresh_token": "",
      "role": "",
      "scopes": []
    }
  ]
})");
    auto back = read_characters_file(file);
    ASSERT_TRUE(back);
    // Boost.JSON compares objects without regard to member order, so the goal given as z, a equals
    // the stored a, z.
    EXPECT_EQ(back->at(90000001), b);
    EXPECT_EQ(back->at(90000002), a);
}

// Looks at two layers of sealing. The raw file must show neither name nor tokens, and once the
// file itself is opened, each token in it is still sealed under the prefix dpapi:.
TEST(CharactersFileSealing, FileStartsWithTheSealHeaderAndEveryTokenIsSealed) {
    test::TempHome home(test::TempHome::Sealing::UserKey);
    const fs::path file = home.home() / "data" / "characters.json";
    fs::create_directories(file.parent_path());
    Character c = pilot(90000001, "Ana");
    c.access_token = "plain-access-token";
    c.refresh_token = "plain-refresh-token";
    ASSERT_TRUE(write_character_records(file, {{c.character_id, c}}));

    std::string raw = test::read_file(file);
    EXPECT_TRUE(raw.starts_with(kSealHeader));
    EXPECT_EQ(raw.find("plain-"), std::string::npos);
    EXPECT_EQ(raw.find("Ana"), std::string::npos);

    auto doc = parse_json(read_sealed_file(file).value());
    ASSERT_TRUE(doc);
    const auto& record = doc->at("characters").at(0).as_object();
    for (const char* member : {"access_token", "refresh_token"}) {
        std::string stored(record.at(member).as_string());
        EXPECT_TRUE(stored.starts_with("dpapi:")) << member << ": " << stored;
        EXPECT_EQ(stored.find("plain-"), std::string::npos) << member;
    }
    EXPECT_EQ(unseal_text(record.at("access_token").as_string()).value(), "plain-access-token");

    auto back = read_characters_file(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(90000001), c);
}

// Plain tokens can be used at once and don't force a new login. It is the save further down that
// seals them.
TEST_F(CharactersFile, PlainTokensAreAcceptedAndSealedOnTheNextSave) {
    LogCapture log;
    test::write_file(file, R"({"characters": [{"character_id": 7, "name": "Ana", "owner_hash": "o",
        "access_token": "old-plain-at", "refresh_token": "old-plain-rt", "expires_at": 5}]})");
    auto m = read_characters_file(file);
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->at(7).access_token, "old-plain-at");
    EXPECT_EQ(m->at(7).refresh_token, "old-plain-rt");
    EXPECT_FALSE(m->at(7).needs_relogin);
    auto warned = log.take();
    // One warning for each plain token, and this record has two. Counting matches lets the log
    // hold other lines as well.
    EXPECT_EQ(std::count(warned.begin(), warned.end(), "WARN vantrel_core::secret: " + std::string(kPlainTokenWarning)), 2)
        << testing::PrintToString(warned);

    ASSERT_TRUE(write_character_records(file, *m));
    auto doc = parse_json(read_sealed_file(file).value()).value();
    EXPECT_TRUE(std::string(doc.at("characters").at(0).at("access_token").as_string()).starts_with("dpapi:"));
    EXPECT_TRUE(std::string(doc.at("characters").at(0).at("refresh_token").as_string()).starts_with("dpapi:"));
}

// One token that can't be opened spoils the login: both tokens are emptied, expires_at becomes 0
// and needs_relogin is set, while the account stays. Character 7 has two bad tokens but gets one
// log line. Character 9 has no tokens, which is no failure.
TEST_F(CharactersFile, TokensThatCantBeOpenedAskForANewLogin) {
    LogCapture log;
    // Sealed for someone else: the text is well formed but this sealer can't open it.
    const std::string foreign = "dpapi:" + base64_encode(std::string(kSealHeader) + "someone else's blob");
    test::write_file(file, R"({"characters": [
        {"character_id": 7, "name": "Ana", "owner_hash": "o", "account": "Main",
         "access_token": ")" + foreign + R"(", "refresh_token": ")" + foreign + R"(", "expires_at": 99.5},
        {"character_id": 8, "name": "Bea", "owner_hash": "o", "refresh_token": "dpapi:%%%"},
        {"character_id": 9, "name": "Cid", "owner_hash": "o"}]})");
    auto m = read_characters_file(file);
    ASSERT_TRUE(m) << m.error().text();
    for (std::int64_t id : {7, 8}) {
        const Character& c = m->at(id);
        EXPECT_EQ(c.access_token, "") << id;
        EXPECT_EQ(c.refresh_token, "") << id;
        EXPECT_EQ(c.expires_at, 0.0) << id;
        EXPECT_TRUE(c.needs_relogin) << id;
    }
    EXPECT_EQ(m->at(7).account, "Main");
    EXPECT_FALSE(m->at(9).needs_relogin);

    auto lines = log.take();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "WARN vantrel_core::store: Can't decrypt saved tokens for character 7: " +
                            std::string(test::TestSealer::kNotMine) + ". Log in again.");
    // Takes the expected reason from unseal_text, so the wording isn't repeated here. The percent
    // sign is not a base64 character.
    auto bad_base64 = unseal_text("dpapi:%%%");
    ASSERT_FALSE(bad_base64);
    EXPECT_EQ(lines[1], "WARN vantrel_core::store: Can't decrypt saved tokens for character 8: " +
                            bad_base64.error().text + ". Log in again.");
}

TEST_F(CharactersFile, SealingFailureWritesNothing) {
    struct Refusing : Sealer {
        Result<std::string> protect(std::string_view) override { return fail_os("no key for you", EIO); }
        Result<std::string> unprotect(std::string_view) override { return fail_os("no key for you", EIO); }
    };
    test::write_file(file, "{}");
    Character c = pilot(7, "Ana");
    c.access_token = "at";
    auto previous = set_sealer(std::make_shared<Refusing>());
    auto w = write_character_records(file, {{7, c}});
    // Restored before the first ASSERT, since a failed one leaves the test and the refusing sealer
    // would stay in place for later tests.
    set_sealer(previous);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text(), "character file: no key for you");
    EXPECT_EQ(test::read_file(file), "{}");
}

// The extension is replaced by .json.lock, which is added if there is none, so /d/pilots and
// /d/pilots.txt share one lock file.
TEST(CharactersFileLock, LockFileSitsBesideTheCharactersFile) {
    struct Case {
        fs::path in, want;
    };
    const Case cases[] = {
        {"/d/data/characters.json", "/d/data/characters.json.lock"},
        {"characters.json", "characters.json.lock"},
        {"/d/pilots", "/d/pilots.json.lock"},
        {"/d/pilots.txt", "/d/pilots.json.lock"},
    };
    for (const auto& c : cases) EXPECT_EQ(lock_path_for(c.in), c.want) << c.in;
}

// The lock belongs to a handle, not to the process, so two holders in one program exclude each
// other too, with the same error text as for a foreign holder.
TEST_F(CharactersFile, TwoHandlesInOneProcessExcludeEachOther) {
    auto first = lock_json_file(file, 0ms);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_TRUE(fs::exists(lock_path_for(file)));
    auto second = lock_json_file(file, 250ms);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text, "held by another process");

    // Released when the holder closes; taken on one of the retries.
    std::thread release([&] {
        std::this_thread::sleep_for(150ms);
        first->release();
    });
    auto third = lock_json_file(file, 5s);
    // Joined before the test can end, because destroying a joinable thread terminates the program
    // and the thread uses first by reference.
    release.join();
    EXPECT_TRUE(third) << third.error().text;
    third->release();
    EXPECT_TRUE(fs::exists(lock_path_for(file)));   // the lock file stays
}

// Holding for 300ms against a wait of 5s must succeed; 1500ms against 300ms must be refused. The
// wide gaps keep a slow machine from tipping the result.
TEST_F(CharactersFile, AnotherProcessHoldingTheLockDelaysOrRefusesIt) {
    pid_t shorter = hold_lock_in_child(file, 300ms);
    ASSERT_GT(shorter, 0);
    auto taken = lock_json_file(file, 5s);
    EXPECT_TRUE(taken) << taken.error().text;
    // Replaces the held lock with an empty one. The next child asks with a wait of 0ms and would
    // fail if this process still held it.
    taken = Result<platform::FileLock>(platform::FileLock());
    EXPECT_EQ(wait_child(shorter), 0);

    pid_t longer = hold_lock_in_child(file, 1500ms);
    ASSERT_GT(longer, 0);
    auto refused = lock_json_file(file, 300ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "held by another process");
    EXPECT_EQ(wait_child(longer), 0);
}

}  // namespace
}  // namespace vantrel::core
