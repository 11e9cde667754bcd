/*
 * Seals text under a per-user key and opens it again, checking the key file's place and
 * permissions, the layout of a sealed blob and the error for each way opening can fail. The key's
 * path follows XDG_CONFIG_HOME and HOME, so each test sets up its TempHome before it seals, and
 * pointing the variable at another folder acts as another user. Sealing makes the key when there
 * is none, while opening only reads it.
 */
#include "platform/data_protection.hpp"

#include "core/storage/seal.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::platform {
namespace {

using test::names_in;
using test::read_file;
using test::TempHome;
using test::write_file;

namespace fs = std::filesystem;

// Every test here seals with the real per-user key, kept in the temporary
// XDG_CONFIG_HOME of its TempHome (never the user's own).
constexpr auto kUserKey = TempHome::Sealing::UserKey;

unsigned mode_of(const fs::path& p) {
    // The mask drops the file type bits and keeps the permission bits. A path that can't be read
    // gives 0, which matches none of the modes expected below.
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(DataProtection, KeyLivesInTheConfigFolderAndNeverBesideTheData) {
    TempHome home(kUserKey);
    struct Case {
        std::optional<std::string> xdg, user_home;
        fs::path want;
    };
    // An empty XDG_CONFIG_HOME counts as unset and falls back to .config under HOME. Only the path
    // is worked out here, so these folders need not exist.
    const Case cases[] = {
        {"/x/config", "/h", "/x/config/vantrel/seal.key"},
        {"", "/h", "/h/.config/vantrel/seal.key"},
        {std::nullopt, "/h", "/h/.config/vantrel/seal.key"},
    };
    for (const auto& c : cases) {
        home.set_env("XDG_CONFIG_HOME", c.xdg);
        home.set_env("HOME", c.user_home);
        EXPECT_EQ(seal_key_path(), c.want);
    }
}

TEST(DataProtection, SealsUnderANewPrivateKeyAndOpensAgain) {
    TempHome home(kUserKey);
    const fs::path key = home.config_home() / "vantrel" / "seal.key";
    EXPECT_EQ(seal_key_path(), key);
    EXPECT_FALSE(fs::exists(key));

    // The first pass makes the key and the later ones reuse it. The empty string is a valid input
    // too: its blob is just header, format byte, nonce and tag.
    for (std::string plain : {std::string(), std::string("refresh token"), std::string(100000, '\x7F')}) {
        auto blob = protect_for_user(plain);
        ASSERT_TRUE(blob) << blob.error().text;
        EXPECT_TRUE(blob->starts_with(kBlobHeader));
        // 8 header bytes, 1 format byte, the nonce, ciphertext as long as the plain text, then the
        // tag.
        EXPECT_EQ(blob->size(), 8 + 1 + kNonceBytes + plain.size() + kTagBytes);
        EXPECT_EQ(unprotect_for_user(*blob).value(), plain);
    }
    EXPECT_NE(protect_for_user("same").value(), protect_for_user("same").value());   // a fresh nonce each time

    EXPECT_EQ(fs::file_size(key), kSealKeyBytes);
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(mode_of(key.parent_path()), 0700u);
    // Making the key must leave no temporary file beside it.
    EXPECT_EQ(names_in(key.parent_path()), std::set<std::string>{"seal.key"});
    EXPECT_FALSE(fs::exists(home.home() / "seal.key"));
}

TEST(DataProtection, SealedFilesAndLogLinesAreRecognised) {
    TempHome home(kUserKey);
    // Whatever the nonce, a sealed line must start with the header's Base64.
    for (int i = 0; i < 64; ++i) {
        // Base64 carries 6 bits a character, so these 11 characters cover 66 bits: the 8 header
        // bytes and the top two bits of the format byte. The nonce starts at byte 9 and can't
        // reach them, but a new format byte could change the last one.
        const std::string line = core::base64_encode(protect_for_user(fmt::format("line {}", i)).value());
        ASSERT_TRUE(line.starts_with("AQAAANCMnd8")) << line;
    }
    const fs::path file = home.home() / "characters.json";
    ASSERT_TRUE(core::write_sealed_file(file, "[]"));
    EXPECT_TRUE(read_file(file).starts_with(core::kSealHeader));
    EXPECT_EQ(core::read_sealed_file(file).value(), "[]");
}

TEST(DataProtection, AnotherUsersBlobIsRefusedDistinctlyFromAMissingFile) {
    TempHome home(kUserKey);
    const std::string blob = protect_for_user("sealed by A").value();
    write_file(home.home() / "from-a", blob);

    // From here on the key is looked for in a folder that doesn't exist yet, as for a second user,
    // while the sealed file stays where it was.
    home.set_env("XDG_CONFIG_HOME", (home.root() / "config-b").string());
    auto no_key = unprotect_for_user(blob);
    ASSERT_FALSE(no_key);
    EXPECT_TRUE(no_key.error().is_os(ENOKEY));
    EXPECT_EQ(no_key.error().text,
              fmt::format("There is no seal key at {}, so this can't be opened: it was encrypted for another user "
                          "or machine.",
                          (home.root() / "config-b" / "vantrel" / "seal.key").string()));
    EXPECT_FALSE(fs::exists(home.root() / "config-b"));   // opening never makes a key

    // Sealing gives this second user a key, so the next failure is a wrong key (EBADMSG) and no
    // longer an absent one (ENOKEY).
    ASSERT_TRUE(protect_for_user("B's own"));
    auto other_key = core::read_sealed_file(home.home() / "from-a");
    ASSERT_FALSE(other_key);
    EXPECT_EQ(other_key.error().text,
              "This was encrypted for another user or machine, or it is damaged, so it can't be opened.");
    EXPECT_TRUE(other_key.error().is_os(EBADMSG));

    auto missing = core::read_sealed_file(home.home() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_os(ENOENT));
    EXPECT_NE(missing.error().text, other_key.error().text);

    // Back with the first key the file still opens, so the failed attempts changed neither, and
    // the key in use follows the path when it changes.
    home.set_env("XDG_CONFIG_HOME", home.config_home().string());
    EXPECT_EQ(core::read_sealed_file(home.home() / "from-a").value(), "sealed by A");
}

TEST(DataProtection, DamagedBlobsDoNotOpen) {
    TempHome home(kUserKey);
    const std::string blob = protect_for_user("some private text").value();
    // Flips the lowest bit of one byte in a copy, so each case differs from a good blob in a
    // single place.
    const auto flipped = [&](size_t at) {
        std::string b = blob;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        return b;
    };
    struct Case {
        std::string name, blob;
    };
    // Offsets follow the blob's layout: header 0 to 7, format byte 8, nonce from 9, ciphertext
    // from 9 + kNonceBytes, tag at the end. Every kind of damage gives the same text.
    const Case cases[] = {
        {"header", flipped(3)},
        {"format byte", flipped(8)},
        {"nonce", flipped(9 + 4)},
        {"ciphertext", flipped(9 + kNonceBytes + 2)},
        {"tag", flipped(blob.size() - 1)},
        {"cut short", blob.substr(0, blob.size() - 1)},
        {"header only", std::string(kBlobHeader)},
        {"empty", ""},
        {"longer", blob + "x"},
    };
    for (const auto& c : cases) {
        auto opened = unprotect_for_user(c.blob);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error().text, kCannotOpenText) << c.name;
    }
}

TEST(DataProtection, DamagedKeyFileIsReportedAndKept) {
    TempHome home(kUserKey);
    const fs::path key = home.config_home() / "vantrel" / "seal.key";
    write_file(key, "too short");
    auto sealed = protect_for_user("x");
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().text,
              fmt::format("The seal key {} is damaged: it must hold exactly 32 bytes.", key.string()));
    // Replacing a damaged key would leave everything sealed under the old one impossible to open,
    // so the file must stay as it is.
    EXPECT_EQ(read_file(key), "too short");
}

// Two programs starting together on a fresh machine must agree on one key.
TEST(DataProtection, ProcessesCreatingTheKeyTogetherEndWithOneKey) {
    TempHome home(kUserKey);
    constexpr int kChildren = 6;
    // The starting gate: children block reading it until the parent closes the write end, which
    // they see as end of file. Each child closes its own copy of that end first, or the reads
    // would never return.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < kChildren; ++i) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            ::close(out[0]);
            char c;
            (void)::read(go[0], &c, 1);   // everyone starts at once
            auto blob = protect_for_user(fmt::format("child {}", i));
            // _exit skips the exit handlers and buffered output inherited from the parent. Code 2
            // means sealing failed, 3 a short write.
            if (!blob) ::_exit(2);
            if (::write(out[1], blob->data(), blob->size()) != static_cast<ssize_t>(blob->size())) ::_exit(3);
            ::_exit(0);
        }
        ::close(out[1]);
        children.emplace_back(pid, out[0]);
    }
    ::close(go[0]);
    ::close(go[1]);

    std::vector<std::string> blobs;
    // Each pipe is drained before its child is waited for, so a child can't be stuck on a full
    // pipe while the parent waits for it to exit. The read ends because the parent closed its own
    // write end before the next fork.
    for (auto [pid, fd] : children) {
        std::string blob;
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) blob.append(buf, static_cast<size_t>(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        blobs.push_back(blob);
    }
    // This process reads the key from disk now: every child's blob must open with it.
    for (int i = 0; i < kChildren; ++i) {
        auto opened = unprotect_for_user(blobs[static_cast<size_t>(i)]);
        ASSERT_TRUE(opened) << "child " << i << ": " << opened.error().text;
        EXPECT_EQ(*opened, fmt::format("child {}", i));
    }
    // Children that lost the race must clean up whatever they wrote on the way.
    EXPECT_EQ(names_in(home.config_home() / "vantrel"), std::set<std::string>{"seal.key"});
}

}  // namespace
}  // namespace vantrel::platform
