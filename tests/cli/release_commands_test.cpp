// The maker's release commands, in process: `keygen` makes a key once and never
// overwrites one, `sign` refuses every key, version and zip name whose
// signature the installer would not accept, and signs the rest.
#include "app/bin/release_commands.hpp"

#include "app/bin/cli.hpp"
#include "app/update/release_signing.hpp"
#include "domain/update/release_format.hpp"
#include "tests/support/console_words.hpp"
#include "tests/support/release_site.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;

using test::Ran;
using test::run_words;

// Runs in the folder for the life of the object.
class InFolder {
public:
    // The old folder is saved in the initialiser, before the body changes it. The current folder
    // belongs to the whole process, so these objects have to be nested and not used from several
    // threads.
    explicit InFolder(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// Each test has its own home, key pair and zip. The fresh key pair is not the one built into the
// program, so tests that expect a signature pass keys.pub to sign_release themselves.
class ReleaseCommands : public ::testing::Test {
protected:
    test::TempHome home;
    test::SigningKeys keys = test::make_signing_keys();
    fs::path zip;
    // The space after \x06 ends the hex escape; a hex digit in its place would be taken into it.
    // Signing works on the bytes and the name, so the content needn't be a zip that opens.
    std::string zip_bytes = "PK\x05\x06 a release";

    void SetUp() override {
        zip = home.root() / "out" / "Vantrel-0.8.0.zip";
        fs::create_directories(zip.parent_path());
        test::write_file(zip, zip_bytes);
    }
    // Builds the signed text from the version, the zip's bare file name and the hash of its bytes,
    // apart from sign_release. The folder is not part of it.
    std::string message() const {
        return domain::release_signed_message("0.8.0", "Vantrel-0.8.0.zip", sha256_hex(zip_bytes));
    }
};

TEST_F(ReleaseCommands, KeygenWritesANewKeyAndNeverOverwritesOne) {
    // keygen without a path writes signing-key.txt into the current folder, so the test has to run
    // inside the temporary home.
    InFolder here(home.root());
    Ran first = run_words({"keygen"});
    ASSERT_EQ(first.status, kExitOk) << first.err;
    const std::string secret = test::read_file(home.root() / "signing-key.txt");
    ASSERT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    EXPECT_EQ(test::mode_of(home.root() / "signing-key.txt"), 0600);
    // The expected public key is worked out from the secret in the file, so the printed one has to
    // belong to the key that was written.
    EXPECT_EQ(first.out, "Private key written to signing-key.txt. Keep it secret; never commit it.\nPublic key: " +
                             *release_public_key(secret) + "\n");

    Ran second = run_words({"keygen"});
    EXPECT_EQ(second.status, kExitFailed);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "signing-key.txt already exists; not overwriting a key.\n");
    EXPECT_EQ(test::read_file(home.root() / "signing-key.txt"), secret);

    // fs::exists follows links and reports a dangling one as absent, so a plain check for the file
    // would let keygen write through it. The link has to count as an existing key, and its target
    // must not appear.
    fs::create_symlink(home.root() / "nowhere", home.root() / "dangling");
    EXPECT_EQ(keygen(home.root() / "dangling").error().text, key_exists_text((home.root() / "dangling").string()));
    EXPECT_FALSE(fs::exists(home.root() / "nowhere"));
    EXPECT_EQ(run_words({"keygen", "missing-folder/key.txt"}).err, "No such file or directory\n");
}

TEST_F(ReleaseCommands, SignRefusesWhatWouldNeverInstall) {
    const test::SigningKeys stranger = test::make_signing_keys();
    const fs::path renamed = home.root() / "out" / "release.zip";
    test::write_file(renamed, zip_bytes);
    struct Case {
        std::string name;
        std::optional<std::string> key;
        std::string version;
        fs::path zip;
        std::string want;
    };
    // The cases also fix the order of the checks. Without a key the absent zip isn't mentioned, so
    // the key comes first. The missing 0.9.0 zip has the right name and so gets as far as being
    // read. For "not hex" the first digit is replaced and the length stays 64, which leaves the
    // letter as the only fault. The stranger's key is well formed and fails just because it
    // doesn't belong to keys.pub.
    const Case cases[] = {
        {"no key", std::nullopt, "0.8.0", home.root() / "absent.zip", std::string(kKeyNotSetText)},
        {"a tag for a version", keys.secret, "v0.8", zip, std::string(kVersionFormText)},
        {"two numbers", keys.secret, "0.8", zip, std::string(kVersionFormText)},
        {"a suffix", keys.secret, "0.8.0-rc1", zip, std::string(kVersionFormText)},
        {"leading zeros", keys.secret, "0.08.0", zip, std::string(kVersionFormText)},
        {"a renamed zip", keys.secret, "0.8.0", renamed, "Name the zip Vantrel-0.8.0.zip before signing it."},
        {"the zip of another version", keys.secret, "0.8.1", zip, "Name the zip Vantrel-0.8.1.zip before signing it."},
        {"no file name", keys.secret, "0.8.0", home.root() / "out" / "..", std::string(kBadZipNameText)},
        {"a missing zip", keys.secret, "0.9.0", home.root() / "Vantrel-0.9.0.zip",
         (home.root() / "Vantrel-0.9.0.zip").string() + ": No such file or directory"},
        {"63 digits", keys.secret.substr(1), "0.8.0", zip, std::string(kKeyNotHexText)},
        {"65 digits", keys.secret + "0", "0.8.0", zip, std::string(kKeyNotHexText)},
        {"not hex", "z" + keys.secret.substr(1), "0.8.0", zip, std::string(kKeyNotHexText)},
        {"a key the program doesn't know", stranger.secret, "0.8.0", zip, std::string(kForeignKeyText)},
    };
    for (const auto& c : cases) {
        // Each case sets the variable itself, and the empty optional removes it, so no key is left
        // over from the case before.
        home.set_env(std::string(kSigningKeyVar), c.key);
        auto signed_ = sign_release(c.version, c.zip, keys.pub);
        ASSERT_FALSE(signed_) << c.name;
        EXPECT_EQ(signed_.error().text, c.want) << c.name;
    }
}

TEST_F(ReleaseCommands, SignGivesWhatTheInstallerAccepts) {
    // The spaces and the newline around the key must be trimmed, as a value pasted or read from a
    // file often has them.
    home.set_env(std::string(kSigningKeyVar), "  " + keys.secret + "\n");
    auto first = sign_release("0.8.0", zip, keys.pub);
    ASSERT_TRUE(first) << first.error().text;
    // Checked with the public key against the message the fixture builds, so a signature over some
    // other text would fail here.
    EXPECT_TRUE(verify_release_signature(keys.pub, message(), *first));
    EXPECT_EQ(sign_release("0.8.0", zip, keys.pub).value_or(""), *first) << "Ed25519 is deterministic";

    const fs::path elsewhere = home.root() / "other" / "Vantrel-0.8.0.zip";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(zip, elsewhere);
    EXPECT_EQ(sign_release("0.8.0", elsewhere, keys.pub).value_or(""), *first) << "the folder is not signed";
}

TEST_F(ReleaseCommands, TheCommandLineSignsForTheBuiltInKeyOnly) {
    home.set_env(std::string(kSigningKeyVar), keys.secret);
    // The command takes no public key, so it compares with the built-in one. The key that signs
    // when keys.pub is passed is therefore refused here.
    Ran foreign = run_words({"sign", "0.8.0", zip.string()});
    EXPECT_EQ(foreign.status, kExitFailed);
    EXPECT_EQ(foreign.out, "");
    EXPECT_EQ(foreign.err, std::string(kForeignKeyText) + "\n");

    Ran usage = run_words({"sign", "0.8.0"});
    // Missing words give the usage status, which is told apart from the failed status of a refused
    // signing.
    EXPECT_EQ(usage.status, kExitUsage);
    EXPECT_EQ(usage.err, "usage: vantrel sign <version> <zip>  (key in VANTREL_SIGNING_KEY)\n");
}

}  // namespace
}  // namespace vantrel::app::cli
