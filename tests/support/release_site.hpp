// The update server for the self-update tests, served from the loopback fake:
// release zips built in code (files, modes, links and unsafe names), a signing
// key pair made in the test, and a feed naming the release with its zip,
// checksum file and signature. Used by the update check, install, routes and
// Updates panel tests.
#pragma once
#include "tests/support/http_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

struct ZipMember {
    std::string name;
    std::string content;                // a link's target for a link
    std::uint32_t unix_mode = 0100644;  // type and permission bits; 0 for an entry without Unix attributes
};

// The bytes of a zip holding the members in order (stored, not compressed, so
// large members cost no time).
std::string build_zip(const std::vector<ZipMember>& members);

// The three members every release holds; `script` is the installer's text.
std::vector<ZipMember> release_members(std::string_view script);

struct SigningKeys {
    std::string secret;   // 64 hexadecimal digits
    std::string pub;
};
// A new key pair, drawn from the secure random source.
SigningKeys make_signing_keys();

// What a release offers; `digest` and `signature` are worked out from the zip
// unless a test sets them.
struct PublishedRelease {
    std::string tag = "v0.8";
    std::string zip;
    std::optional<std::string> checksum_text;   // the .sha256 file; default "{digest}  {zip name}\n"
    std::optional<std::string> signature;       // default: the key's signature for version 0.8.0
    std::string notes = "Faster scans.";
};

// A fresh home with the cache folder inside it and VANTREL_UPDATE_URL pointing
// at the fake's /latest.json; the update state is forgotten at both ends.
class ReleaseSite {
public:
    ReleaseSite();
    ~ReleaseSite();

    TempHome home;
    HttpFake server;
    SigningKeys keys = make_signing_keys();

    std::string feed_url() const { return server.base_url() + "/latest.json"; }
    std::filesystem::path cache() const { return home.root() / "cache"; }
    std::filesystem::path updates() const { return cache() / "Vantrel update"; }

    // Serves the zip and checksum file at /Vantrel-0.8.0.zip(.sha256) and a feed naming them.
    void publish(const PublishedRelease& release);
    // The feed for the release of `publish`, as JSON text.
    std::string feed_text(const PublishedRelease& release) const;
    // publish, then a forced check so the release is pending.
    void publish_and_check(const PublishedRelease& release);
};

// Every file and folder below `dir` with its bytes ("{relative path}/" for a
// folder, "{relative path} -> {target}" for a link), for before-and-after
// comparisons of a folder that must not change.
std::vector<std::string> folder_snapshot(const std::filesystem::path& dir);

}  // namespace vantrel::test
