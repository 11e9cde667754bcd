#include "core/storage/file_io.hpp"

#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include <unistd.h>

namespace vantrel::core {
namespace {

using test::read_file;
using test::TempHome;
using test::write_file;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(Errors, ErrnoErrorCarriesTheSystemsText) {
    EXPECT_EQ(errno_error(ENOENT).text, "No such file or directory");
    EXPECT_EQ(errno_error(ENOENT).code, ENOENT);
    EXPECT_EQ(errno_error(EACCES, "opening x").text, "opening x: Permission denied");
}

TEST(Files, SyncedWriteCreatesOrEmptiesTheFile) {
    TempHome home;
    const fs::path file = home.root() / "f";
    ASSERT_TRUE(write_file_synced(file, "a longer first text"));
    ASSERT_TRUE(write_file_synced(file, "short"));
    EXPECT_EQ(read_file(file), "short");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto failed = write_file_synced(home.root() / "missing" / "f", "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOENT);
}

TEST(Files, RenameReplacesTheTarget) {
    TempHome home;
    write_file(home.root() / "a", "new");
    write_file(home.root() / "b", "old");
    ASSERT_TRUE(rename_with_retry(home.root() / "a", home.root() / "b"));
    EXPECT_EQ(read_file(home.root() / "b"), "new");
    EXPECT_FALSE(fs::exists(home.root() / "a"));

    auto missing = rename_with_retry(home.root() / "a", home.root() / "b");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

// A folder the renaming user may not write to denies every attempt.
TEST(Files, RenameRetriesAccessDeniedWithGrowingPauses) {
    TempHome home;
    const fs::path dir = home.root() / "locked";
    write_file(dir / "a", "x");
    fs::permissions(home.root(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0555));
    auto report = test::run_as_other_user([&] {
        std::string pauses;
        set_rename_pause_for_tests([&](std::chrono::milliseconds ms) { pauses += fmt::format("{} ", ms.count()); });
        auto renamed = rename_with_retry(dir / "a", dir / "b");
        return fmt::format("{}|{}", renamed ? 0 : renamed.error().code, pauses);
    });
    fs::permissions(dir, fs::perms(0755));
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, fmt::format("{}|50 100 150 200 250 300 350 ", EACCES));
    EXPECT_TRUE(fs::exists(dir / "a"));
}

TEST(AtomicWrite, TemporaryNameCarriesProcessAndThread) {
    const fs::path target = "/some/folder/characters.json";
    const std::string mine = atomic_temp_path(target).string();
    const std::string prefix = fmt::format("/some/folder/characters.json.{}.ThreadId", ::getpid());
    ASSERT_TRUE(mine.starts_with(prefix)) << mine;
    ASSERT_TRUE(mine.ends_with(".tmp")) << mine;
    const std::string number = mine.substr(prefix.size(), mine.size() - prefix.size() - 4);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;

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
    set_rename_pause_for_tests({});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EISDIR);
    EXPECT_TRUE(pauses.empty());   // only access-denied is worth waiting out
    EXPECT_EQ(names_in(dir), std::set<std::string>{"target"});
    EXPECT_EQ(read_file(dir / "target" / "inside"), "keep me");
}

TEST(AtomicWrite, FailedWriteReportsTheSystemsError) {
    TempHome home;
    auto written = write_file_atomic(home.root() / "no-such-folder" / "f", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ENOENT);
    EXPECT_EQ(written.error().text, "No such file or directory");
}

// In a sticky folder only the owner may replace a file, whatever the folder's
// write bits say: a rename that stays denied, as when another program holds it.
TEST(AtomicWrite, DeniedRenameGivesUpAfterTheRetriesAndLeavesNoTemporaryFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file another user can't replace";
    TempHome home;
    const fs::path dir = home.root() / "sticky";
    fs::create_directories(dir);
    fs::permissions(home.root(), fs::perms(0755));
    fs::permissions(dir, fs::perms(01777));
    write_file(dir / "target", "old");

    auto report = test::run_as_other_user([&] {
        std::string pauses;
        set_rename_pause_for_tests([&](std::chrono::milliseconds ms) { pauses += fmt::format("{} ", ms.count()); });
        auto written = write_file_atomic(dir / "target", "new");
        return fmt::format("{}|{}|{}", written ? 0 : written.error().code, written ? "" : written.error().text, pauses);
    });
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, fmt::format("{}|Operation not permitted|50 100 150 200 250 300 350 ", EPERM));
    EXPECT_EQ(read_file(dir / "target"), "old");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"target"});
}

}  // namespace
}  // namespace vantrel::core
