/*
 * Runs errno_error, write_file_synced, rename_with_retry and write_file_atomic against real files
 * and compares the system error codes that come back. Cases that depend on being denied access run
 * in a child process under another user: a report function registered by name does the work there
 * and returns one string with "|" between its parts, which the parent compares whole. A pause
 * hook, shared by the whole process, records how long rename_with_retry would wait, so a test that
 * sets it in the test process has to clear it again.
 */
#include "core/storage/file_io.hpp"

#include "tests/support/child_main.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using test::names_in;
using test::read_file;
using test::TempHome;
using test::write_file;

TEST(Errors, ErrnoErrorCarriesTheSystemsText) {
    EXPECT_EQ(errno_error(ENOENT).text, "No such file or directory");
    EXPECT_TRUE(errno_error(ENOENT).is_os(ENOENT));
    EXPECT_EQ(errno_error(EACCES, "opening x").text, "opening x: Permission denied");
}

TEST(Files, SyncedWriteCreatesOrEmptiesTheFile) {
    TempHome home;
    const fs::path file = home.root() / "f";
    ASSERT_TRUE(write_file_synced(file, "a longer first text"));
    // The second text is shorter on purpose: a write that didn't empty the file first would leave
    // "shortger first text".
    ASSERT_TRUE(write_file_synced(file, "short"));
    EXPECT_EQ(read_file(file), "short");
    // The mask keeps the nine user, group and other bits, so this asks for exactly 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The parent folder is not created on the way; its absence comes back as ENOENT.
    auto failed = write_file_synced(home.root() / "missing" / "f", "x");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is_os(ENOENT));
}

TEST(Files, RenameReplacesTheTarget) {
    TempHome home;
    write_file(home.root() / "a", "new");
    write_file(home.root() / "b", "old");
    ASSERT_TRUE(rename_with_retry(home.root() / "a", home.root() / "b"));
    EXPECT_EQ(read_file(home.root() / "b"), "new");
    EXPECT_FALSE(fs::exists(home.root() / "a"));

    // The first rename used up "a", so now the source is missing, and the target "b" exists all
    // the same.
    auto missing = rename_with_retry(home.root() / "a", home.root() / "b");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_os(ENOENT));
}

// The other user's rename of `arg`/a to `arg`/b, in a process of its own: what
// it gave and the pauses it took.
[[maybe_unused]] const bool kOtherUsersRename = test::register_child_report("denied-rename", [](std::string_view arg) {
    const fs::path dir(arg);
    std::string pauses;
    set_rename_pause_for_tests([&](std::chrono::milliseconds ms) { pauses += fmt::format("{} ", ms.count()); });
    auto renamed = rename_with_retry(dir / "a", dir / "b");
    // An unexpected error is passed on with its own text, so the parent's failed comparison shows
    // what happened.
    const std::string got = renamed ? "renamed" : renamed.error().is_os(EACCES) ? "EACCES" : renamed.error().text;
    return fmt::format("{}|{}", got, pauses);
});

// A folder the renaming user may not write to denies every attempt.
TEST(Files, RenameRetriesAccessDeniedWithGrowingPauses) {
    TempHome home;
    const fs::path dir = home.root() / "locked";
    write_file(dir / "a", "x");
    // The other user needs search permission on the home to reach the folder at all. The missing
    // write permission on "locked" is then what stops the rename, with EACCES.
    fs::permissions(home.root(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0555));
    auto report = test::run_child_main_as_other_user("denied-rename", dir.string());
    // Write permission comes back before the ASSERT, which may leave the test early and would
    // otherwise leave a folder whose content an ordinary user can't delete.
    fs::permissions(dir, fs::perms(0755));
    ASSERT_TRUE(report);
    // Seven pauses, the n-th lasting n times 50 ms, make 1400 ms of waiting before the error is
    // handed to the caller.
    EXPECT_EQ(*report, "EACCES|50 100 150 200 250 300 350 ");
    EXPECT_TRUE(fs::exists(dir / "a"));
}

TEST(AtomicWrite, TemporaryNameCarriesProcessAndThread) {
    const fs::path target = "/some/folder/characters.json";
    const std::string mine = atomic_temp_path(target).string();
    const std::string prefix = fmt::format("/some/folder/characters.json.{}.ThreadId", ::getpid());
    ASSERT_TRUE(mine.starts_with(prefix)) << mine;
    ASSERT_TRUE(mine.ends_with(".tmp")) << mine;
    // The 4 is the length of ".tmp". With a name ending in ".ThreadId12.tmp", "12" is left, and
    // the checks below want digits alone.
    const std::string number = mine.substr(prefix.size(), mine.size() - prefix.size() - 4);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;

    // One thread gets the same name for the same target each time, while another thread gets a
    // different one, so two threads replacing one file don't write into each other's temporary
    // file.
    EXPECT_EQ(atomic_temp_path(target), atomic_temp_path(target));
    fs::path other;
    std::thread([&] { other = atomic_temp_path(target); }).join();
    EXPECT_NE(other, atomic_temp_path(target));
}

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempHome home;
    const fs::path dir = home.root() / "w";
    fs::create_directories(dir);
    ASSERT_TRUE(write_file_atomic(dir / "file.json", "first"));
    ASSERT_TRUE(write_file_atomic(dir / "file.json", "second, longer"));
    EXPECT_EQ(read_file(dir / "file.json"), "second, longer");
    // Comparing the whole set of names catches a leftover under whatever name it has.
    EXPECT_EQ(names_in(dir), std::set<std::string>{"file.json"});
}

TEST(AtomicWrite, FailedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
    TempHome home;
    const fs::path dir = home.root() / "w";
    // A non-empty folder can't be replaced by a file.
    write_file(dir / "target" / "inside", "keep me");
    std::vector<std::chrono::milliseconds> pauses;
    set_rename_pause_for_tests([&](std::chrono::milliseconds ms) { pauses.push_back(ms); });
    auto written = write_file_atomic(dir / "target", "new");
    // The hook refers to the local vector, so it is cleared before the first ASSERT can return
    // from the test.
    set_rename_pause_for_tests({});
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().is_os(EISDIR));
    EXPECT_TRUE(pauses.empty());   // only access-denied is worth waiting out
    EXPECT_EQ(names_in(dir), std::set<std::string>{"target"});
    EXPECT_EQ(read_file(dir / "target" / "inside"), "keep me");
}

TEST(AtomicWrite, FailedWriteReportsTheSystemsError) {
    TempHome home;
    // The temporary file lies beside its target, so a missing folder stops the write before there
    // is anything to rename.
    auto written = write_file_atomic(home.root() / "no-such-folder" / "f", "x");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().is_os(ENOENT));
    EXPECT_EQ(written.error().text, "No such file or directory");
}

// The other user's write over `arg`/target, in a process of its own: what it
// gave and the pauses it took.
[[maybe_unused]] const bool kOtherUsersWrite = test::register_child_report("denied-replace", [](std::string_view arg) {
    const fs::path dir(arg);
    std::string pauses;
    set_rename_pause_for_tests([&](std::chrono::milliseconds ms) { pauses += fmt::format("{} ", ms.count()); });
    auto written = write_file_atomic(dir / "target", "new");
    // A sticky folder denies with EPERM, a folder without write permission with EACCES; the retry
    // has to treat both as access denied. The middle field stays empty on success.
    return fmt::format("{}|{}|{}", written ? "written" : written.error().is_os(EPERM) ? "EPERM" : "other",
                       written ? "" : written.error().text, pauses);
});

// In a sticky folder only the owner may replace a file, whatever the folder's
// write bits say: a rename that stays denied, as when another program holds it.
TEST(AtomicWrite, DeniedRenameGivesUpAfterTheRetriesAndLeavesNoTemporaryFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file another user can't replace";
    TempHome home;
    const fs::path dir = home.root() / "sticky";
    fs::create_directories(dir);
    fs::permissions(home.root(), fs::perms(0755));
    // The write bits let the other user create its temporary file here, and the sticky bit then
    // refuses to replace a target owned by root. So the write gets as far as the rename, which a
    // 0555 folder would not allow.
    fs::permissions(dir, fs::perms(01777));
    write_file(dir / "target", "old");

    auto report = test::run_child_main_as_other_user("denied-replace", dir.string());
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, "EPERM|Operation not permitted|50 100 150 200 250 300 350 ");
    EXPECT_EQ(read_file(dir / "target"), "old");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"target"});
}

// The id of a process that has ended (and been reaped), so no process has it now.
pid_t ended_process_id() {
    pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child still occupies its process id and would pass for a
    // living process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicWrite, RemovesOnlyTheTemporaryFilesDeadWritersLeftOfItsTarget) {
    TempHome home;
    const fs::path dir = home.root() / "data";
    fs::create_directories(dir);
    const pid_t dead = ended_process_id();
    // The parent is a living process other than this one, which makes its file a case apart from
    // the one carrying this process's own id.
    const pid_t alive = ::getppid();
    const pid_t self = ::getpid();
    struct Case {
        std::string name;
        bool stays;
    };
    // A leftover goes only if the whole name fits: the target's name, a process id no longer in
    // use, "ThreadId" with digits, and ".tmp" at the end. Most entries that stay break one of
    // these parts.
    const Case cases[] = {
        {fmt::format("characters.json.{}.ThreadId1.tmp", dead), false},
        {fmt::format("characters.json.{}.ThreadId27.tmp", dead), false},
        {fmt::format("characters.json.{}.ThreadId1.tmp", alive), true},     // may be writing right now
        {fmt::format("characters.json.{}.ThreadId99.tmp", self), true},     // another thread of this process
        {fmt::format("notify_state.json.{}.ThreadId1.tmp", dead), true},    // another target's
        {fmt::format("characters.json.{}.ThreadId.tmp", dead), true},       // not a name the write makes
        {fmt::format("characters.json.{}x.ThreadId1.tmp", dead), true},
        {fmt::format("characters.json.{}.ThreadId1.tmp.bak", dead), true},
        {fmt::format("characters.json.old.{}.ThreadId1.tmp", dead), true},
        {"characters.json.lock", true},
    };
    for (const auto& c : cases) write_file(dir / c.name, "left over");
    fs::create_directories(dir / fmt::format("characters.json.{}.ThreadId5.tmp", dead));   // a folder stays too

    // The clean-up is part of the atomic write itself; no separate call starts it.
    ASSERT_TRUE(write_file_atomic(dir / "characters.json", "new"));
    EXPECT_EQ(read_file(dir / "characters.json"), "new");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / fmt::format("characters.json.{}.ThreadId5.tmp", dead)));
}

TEST(Files, WritesArePrivateWhateverTheUmask) {
    TempHome home;
    // With a umask of 0 the system takes no bits away from a new file, so the result shows the
    // mode the code itself asks for.
    const mode_t old = ::umask(0);
    const fs::path synced = home.root() / "synced";
    const fs::path atomic = home.root() / "atomic";
    write_file(synced, "old");
    // This file exists already with 0644: a mode given at creation would not change it, so the
    // write has to tighten it itself.
    fs::permissions(synced, fs::perms(0644));
    // Both results go into one bool, so the umask, which belongs to the whole process, is put back
    // before an ASSERT can end the test.
    const bool wrote = write_file_synced(synced, "new") && write_file_atomic(atomic, "new");
    ::umask(old);
    ASSERT_TRUE(wrote);
    for (const auto& f : {synced, atomic}) {
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    }
}

}  // namespace
}  // namespace vantrel::core
