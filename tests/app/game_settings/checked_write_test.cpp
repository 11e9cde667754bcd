/*
 * Drives the checked replacement of a game settings file: the bytes must read as settings, go into
 * a temporary file beside the target, and are then moved over it. Each failure is checked for its
 * message, an untouched target and no leftover file. The writer needs the change lock, which the
 * helper takes for one call and which some tests hold themselves.
 */
#include "app/game_settings/checked_write.hpp"

#include "core/storage/file_io.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "tests/support/child_main.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

using domain::game_settings::settings_bytes;

// The length is given because the bytes contain zeros; without it the string would end after the
// first character.
const std::string kOld("~\x00\x00\x00\x00\x08", 6);   // the game's file: Int 0
const std::string kNew("~\x00\x00\x00\x00\x09", 6);   // Int 1

// Turns the outcome into text, so that the same helper serves the tests and the child process,
// which can only report a string.
std::string write_checked(const fs::path& target, std::string_view bytes) {
    const auto held = game_settings_change_lock();
    const Status done = write_settings_file_checked(held, target, settings_bytes(bytes));
    return done ? "ok" : done.error().text;
}

// The other user's write, in a process of its own; `arg` is the target.
[[maybe_unused]] const bool kOtherUsersWrite = test::register_child_report(
    "checked-write", [](std::string_view arg) { return write_checked(fs::path(arg), kNew); });

class CheckedWrite : public ::testing::Test {
protected:
    CheckedWrite() {
        fs::create_directories(folder);
        test::write_file(target, kOld);
    }
    ~CheckedWrite() override {
        std::error_code ec;
        // The last test makes the folder read-only, and its entries can't be removed until it is
        // writable again. The error codes keep the destructor from throwing.
        fs::permissions(folder, fs::perms(0755), ec);
        fs::remove_all(root, ec);
    }

    std::string write(std::string_view bytes) { return write_checked(target, bytes); }

    fs::path root = test::make_temp_dir("vantrel-checked-write");
    fs::path folder = root / "settings_Default";
    fs::path target = folder / "core_char_90000001.dat";
};

TEST_F(CheckedWrite, ReplacesTheFileAndLeavesNoTemporaryFile) {
    // The stale file is longer than the new one, so writing over it without cutting it first would
    // leave its tail behind the settings.
    test::write_file(core::with_suffix(target, ".vantrel.tmp"), "left by a crash, longer than the new bytes");
    EXPECT_EQ(write(kNew), "ok");
    EXPECT_EQ(test::read_file(target), kNew);
    EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"core_char_90000001.dat"}));

    const fs::path fresh = folder / "core_char_5.dat";   // a pilot new on this machine
    // Taken only now, after write() above has released the lock it took for itself.
    const auto held = game_settings_change_lock();
    ASSERT_TRUE(write_settings_file_checked(held, fresh, settings_bytes(kOld)));
    EXPECT_EQ(test::read_file(fresh), kOld);
}

TEST_F(CheckedWrite, BytesThatDontReadAsSettingsTouchNothing) {
    // No marker, a marker whose value is cut off, and no bytes at all: each is refused before a
    // temporary file is made.
    for (const std::string& bad : {std::string("no marker"), std::string("~\x00\x00\x00\x00", 5), std::string()}) {
        EXPECT_EQ(write(bad), "the new file doesn't read as EVE settings");
        EXPECT_EQ(test::read_file(target), kOld);
        EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"core_char_90000001.dat"}));
    }
}

TEST_F(CheckedWrite, AFailedMoveRemovesTheTemporaryFileAndKeepsTheTarget) {
    const fs::path in_the_way = folder / "core_char_7.dat";   // a folder where the file should go
    // A file can't be renamed over a folder, so this fails at the last step, when the temporary
    // file already exists and has to be cleared away.
    fs::create_directories(in_the_way / "x");
    const auto held = game_settings_change_lock();
    const Status done = write_settings_file_checked(held, in_the_way, settings_bytes(kNew));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, "write failed (Is a directory)");
    EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"core_char_7.dat", "core_char_90000001.dat"}));
    EXPECT_EQ(test::names_in(in_the_way), (std::set<std::string>{"x"}));
}

TEST_F(CheckedWrite, AFolderItCantWriteLeavesTheTargetAsItWas) {
    // Reachable by the other user, whom the folder lets read only.
    fs::permissions(root, fs::perms(0755));
    // Creating the temporary file needs write permission on the folder, so the failure comes
    // before the target is touched.
    fs::permissions(folder, fs::perms(0555));
    // Permission bits don't hold back root, so the write runs as another user for the result to be
    // the same whoever runs the tests.
    const auto text = test::run_child_main_as_other_user("checked-write", target.string());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "write failed (Permission denied)");
    EXPECT_EQ(test::read_file(target), kOld);
    EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"core_char_90000001.dat"}));
}

}  // namespace
}  // namespace vantrel::app
