/*
 * Makes release zips and signing keys and serves them as an update feed from the fake server. A
 * release flows from build_zip into PublishedRelease, then publish puts its feed, zip and checksum
 * file on the server, and publish_and_check has the app read them. File names, digest and
 * signature all derive from the same tag and zip bytes, so they agree unless a test overrides one.
 */
#include "tests/support/release_site.hpp"

#include "app/update/release_signing.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_install.hpp"
#include "base/encoding.hpp"
#include "core/storage/seal.hpp"
#include "domain/update/release_format.hpp"
#include "domain/update/release_version.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <zip.h>

#include <algorithm>
#include <stdexcept>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// The error text belongs to the archive, so it is copied before the archive is discarded.
[[noreturn]] void zip_failed(zip_t* za, std::string_view what) {
    std::string text = std::string(what) + ": " + (za ? zip_strerror(za) : "");
    if (za) zip_discard(za);
    throw std::runtime_error(text);
}

// Gives the tag's full form: v0.8 becomes 0.8.0, which the file names and the signed message use.
std::string release_version(const PublishedRelease& r) { return domain::version_text(*domain::parse_version(r.tag)); }

void snapshot_into(const fs::path& root, const fs::path& dir, std::vector<std::string>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), root);
        // Looks at the entry itself and not at what a link points to, so a linked folder is
        // recorded as a link and never walked into, and a link back to a parent can't cause
        // endless recursion.
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            out.push_back(rel.string() + " -> " + fs::read_symlink(it->path()).string());
        } else if (fs::is_directory(status)) {
            out.push_back(rel.string() + "/");
            snapshot_into(root, it->path(), out);
        } else {
            out.push_back(rel.string() + " = " + read_file(it->path()));
        }
    }
}

}  // namespace

std::string build_zip(const std::vector<ZipMember>& members) {
    const fs::path dir = make_temp_dir("vantrel-zip");
    const fs::path file = dir / "release.zip";
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) zip_failed(nullptr, "zip_open");
    for (const auto& m : members) {
        // The archive reads the content at zip_close, and the members outlive it.
        zip_source_t* src = zip_source_buffer(za, m.content.data(), m.content.size(), 0);
        if (!src) zip_failed(za, "zip_source_buffer");
        // With the overwrite flag a repeated name replaces the earlier member instead of failing.
        const zip_int64_t index = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(src);
            zip_failed(za, "zip_file_add");
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
        const zip_uint8_t opsys = m.unix_mode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS;
        // Unix mode sits in the upper 16 bits of the external attributes: 0100755 is 0x81ED,
        // stored as 0x81ED0000.
        if (zip_file_set_external_attributes(za, i, 0, opsys, m.unix_mode << 16) != 0)
            zip_failed(za, "zip_file_set_external_attributes");
    }
    // A failed close leaves the archive open, so zip_failed can still read its error and discard
    // it.
    if (zip_close(za) != 0) zip_failed(za, "zip_close");
    // libzip writes the file during zip_close, so the bytes can be read only now.
    std::string bytes = read_file(file);
    fs::remove_all(dir);
    return bytes;
}

std::vector<ZipMember> release_members(std::string_view script) {
    return {
        {"vantrel", "#!/bin/sh\necho new console\n", 0100755},
        {"vantrel_desk", "#!/bin/sh\necho new desktop\n", 0100755},
        {"install-user.sh", std::string(script), 0100644},
    };
}

SigningKeys make_signing_keys() {
    auto seed = core::secure_random_bytes(32);
    if (!seed) throw std::runtime_error(seed.error().text);
    SigningKeys keys{hex_lower(*seed), {}};
    // The public key is derived from the secret one, so the two always match.
    keys.pub = *app::release_public_key(keys.secret);
    return keys;
}

// The members are built before this body runs, so the home and the server's address are ready for
// the variables set here.
ReleaseSite::ReleaseSite() {
    home.set_env("XDG_CACHE_HOME", cache().string());
    home.set_env(std::string(app::kUpdateUrlVar), feed_url());
    app::reset_update_check_for_tests();
    app::reset_install_for_tests();
}

// Runs before the members are destroyed, so the app's state is reset while the home and server
// still exist.
ReleaseSite::~ReleaseSite() {
    app::reset_update_check_for_tests();
    app::reset_install_for_tests();
}

std::string ReleaseSite::feed_text(const PublishedRelease& r) const {
    const std::string version = release_version(r);
    const std::string zip_name = domain::release_zip_name(version);
    const std::string digest = app::sha256_hex(r.zip);
    boost::json::object feed;
    feed["tag_name"] = r.tag;
    feed["draft"] = false;
    feed["prerelease"] = false;
    feed["body"] = r.notes;
    // The signature covers version, zip name and digest together. The digest is that of the zip as
    // given, even when a test supplies another checksum text.
    feed["signature"] =
        r.signature.value_or(*app::release_sign(keys.secret, domain::release_signed_message(version, zip_name, digest)));
    boost::json::array assets;
    for (const std::string& name : {zip_name, domain::release_checksum_name(version)})
        assets.push_back(boost::json::object{{"name", name}, {"browser_download_url", server.base_url() + "/" + name}});
    feed["assets"] = std::move(assets);
    return boost::json::serialize(feed);
}

void ReleaseSite::publish(const PublishedRelease& r) {
    const std::string version = release_version(r);
    const std::string zip_name = domain::release_zip_name(version);
    server.reply("GET", "/latest.json", FakeReply::json(200, feed_text(r)));
    server.reply("GET", "/" + zip_name, FakeReply{200, {{"Content-Type", "application/zip"}}, r.zip});
    // The default line has the digest, two spaces and the file name, as sha256sum prints it.
    server.reply("GET", "/" + domain::release_checksum_name(version),
                 FakeReply::text(200, r.checksum_text.value_or(app::sha256_hex(r.zip) + "  " + zip_name + "\n")));
}

void ReleaseSite::publish_and_check(const PublishedRelease& r) {
    publish(r);
    app::update_check_run(true);
}

std::vector<std::string> folder_snapshot(const fs::path& dir) {
    std::vector<std::string> out;
    snapshot_into(dir, dir, out);
    // Directory order is unspecified, so sorting is what makes two snapshots comparable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vantrel::test
