// The data folder as the built program meets it: one it can't use stops every
// command that reads it at once, the files it makes are the user's alone, and
// two programs share one folder without losing a write.
#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/storage/config.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sealing key folder of this test process: the sealer keeps the key it
// read first, so the programs run here and this process share one folder.
const fs::path& shared_config_home() {
    // The destructor runs at process exit, since the one object is static. It passes an error_code
    // so that a failed removal can't throw there, and it skips an empty path, the value SetUp
    // treats as a failed creation.
    struct Folder {
        fs::path path = make_temp_dir("vantrel-data-folder-config");
        ~Folder() {
            std::error_code ec;
            if (!path.empty()) fs::remove_all(path, ec);
        }
    };
    // Built on the first call and kept for the whole process, so each test and each program it
    // starts gets the same path.
    static const Folder folder;
    return folder.path;
}

// Each test gets its own data folder under a new root_, while the config folder is shared by the
// whole process.
class DataFolderProgram : public ::testing::Test {
protected:
    // home_ is only named here and not created: one test needs to put a plain file at that path,
    // and the others leave it to the program to make the folder.
    void SetUp() override {
        root_ = make_temp_dir("vantrel-data-folder");
        ASSERT_FALSE(root_.empty());
        ASSERT_FALSE(shared_config_home().empty());
        home_ = root_ / "home";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // An empty status compares unequal to any number, so a check such as EXPECT_EQ(ran.status, 1)
    // also fails when the wait gave no exit status.
    struct Ran {
        std::optional<int> status;
        std::string out, err;
    };
    // Runs the program to its end with the words as its arguments, for example {"stop"}. The
    // environment points it at this test's folders, a free loopback port and a loopback ESI base,
    // so a run doesn't depend on the user's own folder or on the public service.
    Ran run(const std::vector<std::string>& words) const {
        std::vector<std::string> argv = {VANTREL_BINARY};
        argv.insert(argv.end(), words.begin(), words.end());
        ChildProcess child(argv, {{"VANTREL_HOME", home_.string()},
                                  {"XDG_CONFIG_HOME", shared_config_home().string()},
                                  {"VANTREL_PORT", std::to_string(free_loopback_port())},
                                  {"VANTREL_NO_JOBS", "1"},
                                  {"VANTREL_ESI_BASE", "http://127.0.0.1:9"}});
        Ran ran;
        ran.status = child.wait(15s);
        ran.out = child.out();
        ran.err = child.err();
        return ran;
    }

    // This process opens the folder's databases as the programs do.
    void use_home_here() const {
        ::setenv("VANTREL_HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", shared_config_home().c_str(), 1);
        // The reset comes after both variables are set, so that whatever configuration is read
        // next comes from the new values.
        core::reset_config_for_tests();
    }

    fs::path root_, home_;
};

// Posts one JSON object of page state the way the page itself would: the session token goes in the
// cookie, and Origin names the same host and port as the request. The result is empty when no
// answer came, so callers test it before they read the status.
std::optional<RawResponse> remember(const ServedProgram& server, std::string_view body) {
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    return raw_exchange(server.port(),
                        request_text("POST", "/ui/remember", host,
                                     {"Cookie: vantrel_token=" + server.token(), "Origin: http://" + host,
                                      "Content-Type: application/json"},
                                     body),
                        30s);
}

TEST_F(DataFolderProgram, AFolderItCannotUseStopsEveryCommandThatReadsIt) {
    // The home folder is a file.
    std::ofstream(root_ / "home") << "not a folder";
    // The expected text comes from the same function the core offers for this sentence, so a
    // change of wording doesn't break the test. The whole of stderr is compared, so a second
    // message would fail it.
    const std::string not_a_folder = core::not_a_folder_text(home_) + "\n";
    for (const char* word : {"serve", "chars", "status", "stop"}) {
        const Ran ran = run({word});
        EXPECT_EQ(ran.status, 1) << word;
        EXPECT_EQ(ran.err, not_a_folder) << word;
        EXPECT_EQ(ran.out, "") << word;
    }
    // Commands that don't read the folder still work.
    EXPECT_EQ(run({"jobs"}).status, 0);
}

TEST_F(DataFolderProgram, AMissingKeyBesideAnEncryptedDatabaseIsNeverReplaced) {
    {
        // The inner block ends the server object before the key is removed, so the commands below
        // start afresh and can't go on with a key that a running server already holds.
        ServedProgram server(VANTREL_BINARY, home_, shared_config_home());
        ASSERT_TRUE(server.ready()) << server.failure();
        auto r = remember(server, R"({"vantrel.tab":"orders"})");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 204);
    }
    const fs::path data = home_ / "data";
    ASSERT_TRUE(fs::exists(data / "vantrel.db"));
    // The database stays behind without its key. A new key could not open it, which is why each
    // command has to stop instead of making one.
    fs::remove(data / "db.key");
    const std::string missing = core::key_missing_text(data / "db.key", data / "vantrel.db") + "\n";
    for (const char* word : {"serve", "chars", "status"}) {
        const Ran ran = run({word});
        EXPECT_EQ(ran.status, 1) << word;
        EXPECT_EQ(ran.err, missing) << word;
        // Checked after every command and not once at the end: a key written by one command would
        // change what the next one finds.
        EXPECT_FALSE(fs::exists(data / "db.key")) << word;
    }
}

TEST_F(DataFolderProgram, DatabasesAndTheKeyAreTheUsersAloneUnderTheUsualUmask) {
    {
        // The optional lets the server be started inside the umask's scope and still live on after
        // that scope has put the old umask back.
        std::optional<ServedProgram> server_under_umask;
        {
            // Under 0022 a file created with the usual 0666 comes out as 0644, so the 0600
            // expected below has to come from the program itself. A child process inherits the
            // umask it is started under.
            ScopedUmask umask(0022);
            server_under_umask.emplace(VANTREL_BINARY, home_, shared_config_home());
        }
        const ServedProgram& server = *server_under_umask;
        ASSERT_TRUE(server.ready()) << server.failure();
        auto r = remember(server, R"({"vantrel.tab":"orders"})");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 204);
        auto page = server.get("/");
        ASSERT_TRUE(page);
        ASSERT_EQ(page->status, 200);
    }
    // Names found by the walk. Without the check against this list at the end, a walk that met no
    // database at all would pass.
    std::vector<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(home_)) {
        const std::string name = e.path().filename().string();
        const bool database = name.ends_with(".db") || name.ends_with(".db-wal") || name.ends_with(".db-shm");
        if (!database && name != "db.key") continue;
        seen.push_back(name);
        EXPECT_EQ(mode_of(e.path()), 0600) << e.path();
    }
    // SQLite deletes the -wal and -shm files when the last connection closes cleanly, so this list
    // also relies on them still being there once the server object is gone.
    for (const char* name : {"vantrel.db", "vantrel.db-wal", "vantrel.db-shm", "db.key", "page_cache.db"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
}

// The desktop and the console program share one data folder. Each server gets
// writers that keep remembering page state and a reader that keeps loading a
// page, for a bounded time.
TEST_F(DataFolderProgram, TwoServersOnOneFolderLoseNoWrite) {
    // Four writers and one reader for each of two servers make ten threads.
    constexpr int kWritersPerServer = 4;
    constexpr auto kFor = 8s;
    std::atomic<int> written{0}, refused{0}, pages{0}, failed_pages{0};
    // Shared by all writers, so it is touched under refusal_mutex; the counters are atomic and
    // need no lock.
    std::string first_refusal;
    std::mutex refusal_mutex;
    {
        ServedProgram a(VANTREL_BINARY, home_, shared_config_home());
        ASSERT_TRUE(a.ready()) << a.failure();
        ServedProgram b(VANTREL_BINARY, home_, shared_config_home());
        ASSERT_TRUE(b.ready()) << b.failure();
        // The time starts once both servers are ready, so a slow start doesn't shorten the period
        // in which they write side by side.
        const auto until = std::chrono::steady_clock::now() + kFor;
        // Declared after a and b, so it is destroyed before them: each jthread joins in its
        // destructor, and no thread can outlive the server it talks to.
        std::vector<std::jthread> threads;
        for (const ServedProgram* server : {&a, &b}) {
            for (int w = 0; w < kWritersPerServer; ++w) {
                // server and w are copied because the loops move on while the thread runs. The
                // rest is captured by reference and outlives the join.
                threads.emplace_back([&, server, w] {
                    for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
                        // Each writer keeps to one key of its own, made of port and writer number,
                        // and stores a rising count under it. Writer 2 thus sends
                        // "writer.<port>.2" with "0", then "1". The doubled braces are fmt's
                        // escape for single ones.
                        auto r = remember(*server, fmt::format(R"({{"writer.{}.{}":"{}"}})", server->port(), w, n));
                        if (r && r->status == 204) {
                            ++written;
                            continue;
                        }
                        ++refused;
                        std::scoped_lock lock(refusal_mutex);
                        if (first_refusal.empty())
                            first_refusal = r ? std::to_string(r->status) + " " + r->body : "no answer";
                    }
                });
            }
            threads.emplace_back([&, server] {
                while (std::chrono::steady_clock::now() < until) {
                    auto page = server->get("/");
                    // The conditional picks one of the two counters itself, not a copy, and the
                    // increment then acts on that atomic.
                    ++(page && page->status == 200 ? pages : failed_pages);
                }
            });
        }
    }
    std::cout << "two servers: " << written << " writes answered 204, " << refused << " refused; " << pages
              << " pages loaded, " << failed_pages << " failed\n";
    EXPECT_EQ(refused, 0) << first_refusal;
    EXPECT_EQ(failed_pages, 0);
    // Guards against a run in which no write was ever answered, where zero refusals would prove
    // nothing.
    EXPECT_GT(written, 0);

    use_home_here();
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    // SQLite answers a single row "ok" when it finds no damage. The outer value() throws if the
    // query itself failed; a missing text becomes "" and fails the comparison.
    EXPECT_EQ(db->query_text("PRAGMA integrity_check").value().value_or(""), "ok");
}

}  // namespace
}  // namespace vantrel::test
