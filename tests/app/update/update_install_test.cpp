// Installing a release from the loopback update server: every refusal leaves
// the disk as it was and the release pending, unsafe zips are refused whole,
// and a good release is unpacked and handed to its installer script.
#include "app/update/update_install.hpp"

#include "app/update/release_signing.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_unpack.hpp"
#include "app/update/updates_panel.hpp"
#include "domain/update/release_format.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/release_site.hpp"
#include "tests/support/sde_site.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;
using test::PublishedRelease;
using test::ZipMember;

// Writes what it was started with where the test can read it, in one rename.
constexpr std::string_view kRecordingScript =
    "#!/bin/sh\n"
    "{ echo \"0=$0\"; printf 'arg=%s\\n' \"$@\"; echo \"dir=$VANTREL_DIR\"; echo \"script=$VANTREL_SCRIPT\";\n"
    "  echo \"log=$VANTREL_LOG\"; echo \"app=$VANTREL_APP\"; echo \"pwd=$(pwd)\"; } > recorded.tmp\n"
    "mv recorded.tmp recorded\n";

// Waits up to 10 seconds, 500 tries of 20 ms, for a file written by another process. The script
// renames its finished record into place, so once the name exists the content is complete. On a
// timeout the returned text makes the caller's comparison fail with a readable message.
std::string read_when_there(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(file) ? test::read_file(file) : std::string("(never written)");
}

// Gives each test its own site and signing keys. install() passes the site's public key to
// install_update, so releases signed with the matching secret are accepted without the built-in
// key.
class UpdateInstall : public ::testing::Test {
protected:
    test::ReleaseSite site;

    // Sets only the zip, and a release published that way installs as a good one. A test that
    // wants a bad release sets checksum_text or signature itself.
    PublishedRelease release(std::vector<ZipMember> members = test::release_members(kRecordingScript)) {
        PublishedRelease r;
        r.zip = test::build_zip(members);
        return r;
    }
    // Signs with the site's real key whatever version and name it is given. Passing 0.8.1
    // therefore yields a sound signature over the wrong message, which tests what the signature is
    // bound to and not just its form.
    std::string signature_for(std::string_view version, std::string_view zip_name, std::string_view zip) {
        return *release_sign(site.keys.secret, domain::release_signed_message(version, zip_name, sha256_hex(zip)));
    }
    Result<std::string> install() { return install_update(site.keys.pub); }
};

TEST_F(UpdateInstall, NothingIsInstalledBeforeACheckFindsARelease) {
    EXPECT_EQ(install().error().text, kNothingPendingText);
    // Publishing alone changes nothing here. Only a check makes a release pending, and install()
    // doesn't ask the server for one, which is why the request list stays empty.
    site.publish(release());
    EXPECT_EQ(install().error().text, kNothingPendingText);
    EXPECT_TRUE(site.server.requests().empty());
}

TEST_F(UpdateInstall, EveryRefusalLeavesTheDiskAsItWasAndTheReleasePending) {
    const PublishedRelease good = release();
    test::HttpFake other_host;
    // This host answers any path with the good zip. If a redirect were followed, the hash would
    // match and the install would go through, so the refusal below can't come from a broken
    // download.
    other_host.set_fallback([&](const test::FakeRequest&) { return FakeReply{200, {}, good.zip}; });
    const std::string zip_url = site.server.base_url() + "/Vantrel-0.8.0.zip";
    const std::string foreign_zip = other_host.base_url() + "/Vantrel-0.8.0.zip";

    struct Case {
        std::string name;
        std::function<void(PublishedRelease&)> change;
        std::string want;
        std::function<void()> after_publish = {};
    };
    const test::SigningKeys stranger = test::make_signing_keys();
    // Each row spoils one thing and leaves the rest good, so the expected text points to a single
    // rule. The oversized checksum file, for instance, starts with the right digest and pads it
    // with 4,033 blanks, leaving its size as the only fault.
    const std::vector<Case> cases = {
        {"wrong digest", [](PublishedRelease& r) { r.checksum_text = sha256_hex("other") + "  Vantrel-0.8.0.zip"; },
         std::string(kHashMismatchText)},
        {"128 zeros", [](PublishedRelease& r) { r.signature = std::string(128, '0'); }, std::string(kNotSignedText)},
        {"signed for 0.8.1",
         [&](PublishedRelease& r) { r.signature = signature_for("0.8.1", "Vantrel-0.8.1.zip", r.zip); },
         std::string(kNotSignedText)},
        {"signed for another zip name",
         [&](PublishedRelease& r) { r.signature = signature_for("0.8.0", "vantrel-0.8.0.zip", r.zip); },
         std::string(kNotSignedText)},
        {"signed by another key",
         [&](PublishedRelease& r) {
             // The signed message is exactly the right one here, so only the key differs.
             r.signature = *release_sign(stranger.secret,
                                         domain::release_signed_message("0.8.0", "Vantrel-0.8.0.zip", sha256_hex(r.zip)));
         },
         std::string(kNotSignedText)},
        {"no signature", [](PublishedRelease& r) { r.signature = ""; }, std::string(kNotSignedText)},
        {"a checksum file without a hash", [](PublishedRelease& r) { r.checksum_text = "pending\n"; },
         std::string(kNoHashText)},
        {"a checksum file of 4,097 bytes",
         [](PublishedRelease& r) { r.checksum_text = sha256_hex(r.zip) + std::string(4'097 - 64, ' '); },
         std::string(kDownloadTooBigText)},
        {"a zip address that redirects", [](PublishedRelease&) {}, std::string(kHashMismatchText),
         [&] {
             // Replaces the zip reply that publish has just set up, so it must run after it. The
             // body "moved" is taken as the download, and its digest doesn't match the published
             // one: hence a hash mismatch and not a redirect error.
             site.server.reply("GET", "/Vantrel-0.8.0.zip",
                               FakeReply::text(302, "moved").with_header("Location", foreign_zip));
         }},
        {"a checksum address that fails", [](PublishedRelease&) {}, "Download failed: HTTP status 404",
         [&] { site.server.reply("GET", "/Vantrel-0.8.0.zip.sha256", FakeReply::text(404, "gone")); }},
        {"an asset on another host", [](PublishedRelease&) {}, std::string(kNotOnUpdateServerPrefix) + foreign_zip,
         [&] {
             // zip_url is also the beginning of the checksum file's address, and find takes the
             // first match. The zip's entry therefore has to come first in the feed for the
             // refusal to name foreign_zip.
             std::string feed = site.feed_text(good);
             feed.replace(feed.find(zip_url), zip_url.size(), foreign_zip);
             site.server.reply("GET", "/latest.json", FakeReply::json(200, feed));
         }},
    };

    // What an earlier attempt left stays as it was.
    const fs::path earlier = update_folder("0.8.0") / "files";
    fs::create_directories(earlier);
    test::write_file(earlier / "vantrel", "earlier attempt");
    // Taken once, with the earlier attempt in place, and compared after each row. A refusal that
    // saved the zip, cleared the old files or left a temporary file behind would show up as a
    // difference.
    const auto before = test::folder_snapshot(site.cache());

    test::LogCapture log;
    for (const auto& c : cases) {
        // Works on a copy, so one row's damage doesn't carry over into the next.
        PublishedRelease r = good;
        c.change(r);
        site.publish(r);
        if (c.after_publish) c.after_publish();
        // A new check is needed for each row because the install works from the stored release,
        // with the addresses and signature the feed had when it was read.
        update_check_run(true);
        ASSERT_TRUE(pending_release()) << c.name;

        auto answer = install();
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error().text, c.want) << c.name;
        EXPECT_EQ(test::folder_snapshot(site.cache()), before) << c.name;
        // The release stays pending and the panel still offers it, so the user can try again
        // without another check.
        EXPECT_TRUE(pending_release()) << c.name;
        EXPECT_NE(render_updates_panel("").find("Install 0.8.0 now"), std::string::npos) << c.name;
    }
    EXPECT_EQ(other_host.count("GET", "/Vantrel-0.8.0.zip"), 0u) << "nothing is fetched from another host";
    const auto lines = log.lines();
    // Two rows end in a hash mismatch, the wrong digest and the redirected zip. Five end at the
    // signature: the zeros, the wrong version, the wrong zip name, the other key and the missing
    // one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "WARN vantrel::update: update 0.8.0: hash mismatch"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "WARN vantrel::update: update 0.8.0: signature missing or invalid"),
              5);
}

TEST_F(UpdateInstall, AGoodReleaseIsUnpackedAndHandedToItsScript) {
    const PublishedRelease r = release();
    site.publish_and_check(r);
    const fs::path folder = update_folder("0.8.0");
    fs::create_directories(folder / "files");
    // This file must be gone afterwards. The listing of files further down names only the zip's
    // own members, so an install replaces the folder and doesn't unpack on top of it.
    test::write_file(folder / "files" / "stale", "from an earlier attempt");

    test::LogCapture log;
    auto answer = install();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(*answer, "Installing 0.8.0. Vantrel closes and opens again in a few seconds.");
    EXPECT_EQ(installing_text("0.8.0"), *answer);

    // The script runs as a process of its own and may still be writing when install() returns, so
    // the record has to be waited for.
    const std::string recorded = read_when_there(folder / "recorded");
    const std::string script = (folder / "files" / "install-user.sh").string();
    const std::string log_path = (folder / "install.log").string();
    // readlink doesn't end the text with a zero. The zeroed buffer, with one byte held back, makes
    // sure that it is ended.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Fixes what an installer script can rely on: the arguments -Log and the log path, the
    // VANTREL_ variables, and the version's folder as the working directory. VANTREL_APP is the
    // path of the running program, here the test binary.
    EXPECT_EQ(recorded, "0=" + script + "\narg=-Log\narg=" + log_path + "\ndir=" + folder.string() +
                            "\nscript=" + script + "\nlog=" + log_path + "\napp=" + self + "\npwd=" + folder.string() +
                            "\n");

    EXPECT_EQ(test::read_file(folder / "Vantrel-0.8.0.zip"), r.zip);
    EXPECT_EQ(test::folder_names(folder / "files"), (std::vector<std::string>{"install-user.sh", "vantrel", "vantrel_desk"}));
    EXPECT_EQ(test::read_file(folder / "files" / "vantrel_desk"), "#!/bin/sh\necho new desktop\n");
    EXPECT_EQ(test::mode_of(folder / "files" / "vantrel"), 0755);
    // The script has no execute bit and ran all the same, so it must be started through a shell
    // and not executed directly.
    EXPECT_EQ(test::mode_of(folder / "files" / "install-user.sh"), 0644);
    EXPECT_EQ(test::mode_of(folder), 0700);
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "INFO vantrel::update: installing update 0.8.0"), lines.end());

    EXPECT_EQ(install().error().text, kAlreadyInstallingText) << "the handed-over install holds for the process";
}

TEST_F(UpdateInstall, OneInstallAtATime) {
    site.publish_and_check(release());
    std::optional<Result<std::string>> during;
    // The hook runs inside the outer install, once its zip is downloaded, so the inner call meets
    // an install in progress on the same thread. It has to be refused at once: waiting for the
    // outer one would hang for good.
    set_after_zip_download_hook_for_tests([&] { during = install(); });
    auto answer = install();
    // The hook refers to locals of this test and would outlive them, so it is cleared before the
    // test ends.
    set_after_zip_download_hook_for_tests({});
    // Empty here would mean that the hook never ran and the refusal was not tested at all.
    ASSERT_TRUE(during);
    EXPECT_EQ(during->error().text, kAlreadyInstallingText);
    EXPECT_TRUE(answer) << answer.error().text;
}

TEST_F(UpdateInstall, AFailedInstallMayBeTriedAgain) {
    PublishedRelease r = release();
    r.signature = std::string(128, '0');
    site.publish_and_check(r);
    // This refusal must also give up the claim on the single install slot, or the second try would
    // be told that an install is already running.
    EXPECT_EQ(install().error().text, kNotSignedText);
    site.publish_and_check(release());
    EXPECT_TRUE(install());
}

TEST_F(UpdateInstall, UnsafeZipsAreRefusedWhole) {
    // An absolute name would be written outside the test's home, where the snapshot can't see it.
    // The process id keeps test runs side by side from finding each other's file.
    const std::string probe = "/tmp/vantrel-unpack-probe-" + std::to_string(::getpid());
    struct Case {
        std::string name;
        ZipMember bad;
    };
    // The modes are octal with the file type in the high bits: 0120000 marks a symbolic link and
    // 0010000 a pipe. The first three members are refused for where their names lead, the last two
    // for what they are.
    const Case cases[] = {
        {"a parent part", {"../x", "escaped"}},
        {"a parent part further in", {"files/../../../x", "escaped"}},
        {"an absolute name", {probe, "escaped"}},
        {"a link", {"vantrel_link", "/etc/passwd", 0120777}},
        {"a pipe", {"fifo", "", 010644}},
    };
    for (const auto& c : cases) {
        auto members = test::release_members(kRecordingScript);
        // The bad member goes in second, after a good one. Code that wrote members as it read them
        // would already have left the first on disk.
        members.insert(members.begin() + 1, c.bad);
        PublishedRelease r = release(members);
        site.publish_and_check(r);
        auto answer = install();
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error().text, kUnpackFailedText) << c.name;
        // These zips have a good hash and signature, so the zip itself is saved before unpacking
        // is tried. Nothing else may remain, not even an empty files folder. The content is
        // compared too, so each row has to overwrite the zip of the row before.
        EXPECT_EQ(test::folder_snapshot(site.cache()),
                  (std::vector<std::string>{"Vantrel update/", "Vantrel update/0.8.0/",
                                            "Vantrel update/0.8.0/Vantrel-0.8.0.zip = " + r.zip}))
            << c.name;
        EXPECT_FALSE(fs::exists(probe)) << c.name;
        EXPECT_FALSE(fs::exists(site.home.root() / "x")) << c.name;
    }
    EXPECT_EQ(test::mode_of(site.updates()), 0700);
    EXPECT_EQ(test::mode_of(update_folder("0.8.0")), 0700);
}

TEST_F(UpdateInstall, ModesComeFromTheZipWithoutSpecialBits) {
    const fs::path dest = site.home.root() / "files";
    // The mode 0104777 loses the set-user-id bit 04000 and the write bits 022, which leaves 0755.
    // A mode of 0 would make a file nobody can read, so it becomes 0644, while 0600 is already
    // narrow and is kept.
    const std::string zip = test::build_zip({
        {"bin/", "", 040755},
        {"bin/tool", "t", 0104777},   // set-user-id and world-writable
        {"plain", "p", 0},            // no Unix attributes
        {"private", "q", 0100600},
    });
    ASSERT_TRUE(unpack_update(zip, dest));
    EXPECT_EQ(test::mode_of(dest / "bin" / "tool"), 0755);
    EXPECT_EQ(test::mode_of(dest / "plain"), 0644);
    EXPECT_EQ(test::mode_of(dest / "private"), 0600);
    EXPECT_EQ(test::read_file(dest / "bin" / "tool"), "t");
    EXPECT_EQ(unpack_update("not a zip", site.home.root() / "other").error().text, kUnpackFailedText);
}

TEST_F(UpdateInstall, AZipWithoutTheProgramsNamesTheFirstMissingOne) {
    struct Case {
        std::vector<std::string> left_out;
        std::string want;
    };
    // The last row leaves out two files to fix the order of the search: vantrel_desk is reported
    // before install-user.sh.
    const Case cases[] = {
        {{"install-user.sh"}, "The update is missing install-user.sh."},
        {{"vantrel_desk"}, "The update is missing vantrel_desk."},
        {{"vantrel_desk", "install-user.sh"}, "The update is missing vantrel_desk."},
    };
    for (const auto& c : cases) {
        auto members = test::release_members(kRecordingScript);
        std::erase_if(members, [&](const ZipMember& m) {
            return std::find(c.left_out.begin(), c.left_out.end(), m.name) != c.left_out.end();
        });
        site.publish_and_check(release(members));
        EXPECT_EQ(install().error().text, c.want);
        // Taking the first name works only while each row lists its missing files in the order
        // they are searched for.
        EXPECT_EQ(update_missing_text(c.left_out.front()), c.want);
    }
}

TEST_F(UpdateInstall, ALinkedUpdateFolderIsRefused) {
    const fs::path elsewhere = site.home.root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(site.cache());
    fs::create_directory_symlink(elsewhere, site.updates());
    site.publish_and_check(release());
    // This is the system's own text for ELOOP, passed on as it is, unlike the fixed texts that
    // other refusals use.
    EXPECT_EQ(install().error().text, "Too many levels of symbolic links");
    // An error alone would not be enough: the folder behind the link must also have received
    // nothing, neither the zip nor a version folder.
    EXPECT_TRUE(test::names_in(elsewhere).empty());
}

}  // namespace
}  // namespace vantrel::app
