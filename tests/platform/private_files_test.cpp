/*
 * Checks folders and files that must belong to the user alone, by making them in a temporary home
 * and reading back their modes, contents and errors. Creation is tried under several umasks and
 * over things that exist already. The stricter calls, which make or empty a folder of the user's
 * own, are tried against links, plain files and folders of another owner. Giving a folder away
 * takes root, so those cases change or drop out for an ordinary user.
 */
#include "platform/private_files.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// Keeps the setuid, setgid and sticky bits along with the permissions, so a stray one fails the
// comparison. A path that can't be read gives 0, which equals none of the modes expected below.
unsigned mode_of(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the process's umask until the end of the scope.
class Umask {
public:
    // umask returns the mask it replaces, which is kept for the destructor. The mask belongs to
    // the whole process, so a test that left it changed would affect the ones after it.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PrivateFiles, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask) {
    TempHome home;
    // A mask of 0 takes nothing away and would expose a create mode that is too wide. 0777 takes
    // everything away, so the mode passed at creation is not enough and has to be set explicitly,
    // also on each parent before going below it.
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
        Umask umask(mask);
        // The mask is written in decimal, so 022 gives "made-18" and 0777 gives "made-511".
        const fs::path top = home.root() / ("made-" + std::to_string(mask));
        ASSERT_TRUE(create_private_folders(top / "a" / "b"));
        for (const fs::path& dir : {top, top / "a", top / "a" / "b"}) EXPECT_EQ(mode_of(dir), 0700u) << dir << " " << mask;

        const fs::path file = top / "a" / "b" / "f";
        // The file doesn't exist yet and O_CREAT isn't passed: open_private_file creates it on its
        // own.
        int fd = open_private_file(file, O_WRONLY);
        ASSERT_GE(fd, 0) << mask;
        ::close(fd);
        EXPECT_EQ(mode_of(file), 0600u) << mask;
    }
}

TEST(PrivateFiles, WhatExistedKeepsItsModeButAnOpenedFileIsTightened) {
    TempHome home;
    const fs::path shared = home.root() / "shared";
    fs::create_directories(shared);
    // Setting permissions directly is not subject to the umask, so the starting mode is exact.
    fs::permissions(shared, fs::perms(0755));
    ASSERT_TRUE(create_private_folders(shared / "mine"));
    EXPECT_EQ(mode_of(shared), 0755u);
    EXPECT_EQ(mode_of(shared / "mine"), 0700u);
    ASSERT_TRUE(create_private_folders(shared / "mine"));   // there already: fine

    const fs::path old = shared / "old.log";
    test::write_file(old, "kept");
    fs::permissions(old, fs::perms(0644));
    // The file was readable by others; opening it narrows the mode to 0600 but must not truncate
    // it.
    int fd = open_private_file(old, O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(mode_of(old), 0600u);
    EXPECT_EQ(test::read_file(old), "kept");
}

TEST(PrivateFiles, AFileWhereAFolderShouldBeIsReported) {
    TempHome home;
    test::write_file(home.root() / "file", "x");
    // First the path itself is a file, then a file lies in the middle of it; both give the same
    // error.
    for (const fs::path& dir : {home.root() / "file", home.root() / "file" / "below"}) {
        auto made = create_private_folders(dir);
        ASSERT_FALSE(made) << dir;
        EXPECT_TRUE(made.error().is_os(ENOTDIR)) << dir;
        EXPECT_EQ(made.error().text, "Not a directory") << dir;
    }
    EXPECT_LT(open_private_file(home.root() / "file" / "f", O_WRONLY), 0);
    // This call reports failure by a negative descriptor and errno, so its cleanup must leave
    // errno as it was.
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(PrivateFiles, AnOwnFolderIsRefusedWhenSomeoneElseCouldHavePutItThere) {
    TempHome home;
    const fs::path elsewhere = home.root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, home.root() / "linked");
    std::ofstream(home.root() / "file") << "x";
    fs::create_directories(home.root() / "theirs");
    // Only root can give a folder to another user. For anyone else "theirs" remains the user's own
    // folder and is expected to be accepted.
    const bool root = ::geteuid() == 0;
    if (root) ASSERT_EQ(::chown((home.root() / "theirs").c_str(), 65534, 65534), 0);

    struct Case {
        std::string name;
        int err;   // 0: made or accepted
    };
    // The link is refused even though it leads to a proper folder of the same user.
    const Case cases[] = {
        {"new/below", 0}, {"linked", ELOOP}, {"file", ENOTDIR}, {"theirs", root ? EPERM : 0},
    };
    for (const auto& c : cases) {
        auto made = create_own_private_folder(home.root() / c.name);
        if (c.err == 0) {
            // The streamed text is evaluated only on failure, so error() is not called on a
            // successful result.
            EXPECT_TRUE(made) << c.name << ": " << made.error().text;
        } else {
            ASSERT_FALSE(made) << c.name;
            EXPECT_TRUE(made.error().is_os(c.err)) << c.name << ": " << made.error().text;
            EXPECT_EQ(made.error().text, std::system_category().message(c.err)) << c.name;
        }
    }
    EXPECT_EQ(mode_of(home.root() / "new" / "below"), 0700u);
    // Nothing was created through the link either.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(PrivateFiles, EntriesAreRemovedOnlyFromARealFolderOfTheUsers) {
    TempHome home;
    const fs::path own = home.root() / "own";
    fs::create_directories(own / "pictures.bmp");   // a folder of that name stays
    // Of these only a.bmp and b.bmp match: the ending is compared by case, a name that is just
    // ".bmp" has no extension, and only the last extension counts.
    for (const char* name : {"a.bmp", "b.bmp", "a.BMP", ".bmp", "keep.pic", "c.bmp.txt"}) test::write_file(own / name, "x");
    const fs::path target = home.root() / "target";
    fs::create_directories(target);
    test::write_file(target / "elsewhere.bmp", "x");
    fs::create_symlink(target / "elsewhere.bmp", own / "link.bmp");

    EXPECT_EQ(remove_own_folder_entries(own, "bmp"), 3u) << "a.bmp, b.bmp and the link itself";
    EXPECT_EQ(test::names_in(own), (std::set<std::string>{"pictures.bmp", "a.BMP", ".bmp", "keep.pic", "c.bmp.txt"}));
    EXPECT_TRUE(fs::exists(target / "elsewhere.bmp")) << "a link's target is never removed";

    // A link planted where the folder should be aims nowhere.
    fs::create_directory_symlink(target, home.root() / "planted");
    // The count is 0 both for a refused folder and for a missing one, so the file behind the link
    // is checked as well.
    EXPECT_EQ(remove_own_folder_entries(home.root() / "planted", "bmp"), 0u);
    EXPECT_TRUE(fs::exists(target / "elsewhere.bmp"));
    EXPECT_EQ(remove_own_folder_entries(home.root() / "missing", "bmp"), 0u);

    if (::geteuid() == 0) {
        const fs::path theirs = home.root() / "theirs";
        fs::create_directories(theirs);
        test::write_file(theirs / "x.bmp", "x");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_EQ(remove_own_folder_entries(theirs, "bmp"), 0u) << "another user's folder";
        EXPECT_TRUE(fs::exists(theirs / "x.bmp"));
    }
}

}  // namespace
}  // namespace vantrel::platform
