/*
 * Builds what the static-data site answers and registers it with the loopback fake. A zip passes
 * through a temporary file, because SdeZip writes only to a path, and is then held as a string
 * that becomes the reply's body.
 */
#include "tests/support/sde_site.hpp"

#include "tests/support/temp_home.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <unistd.h>

namespace vantrel::test {

namespace fs = std::filesystem;

std::string sde_pointer_text(int64_t build) {
    return fmt::format(
        "{{\"_key\":\"agents\",\"buildNumber\":1}}\r\n"
        "\r\n"
        "{{\"_key\":\"sde\",\"buildNumber\":{},\"releaseDate\":\"2025-06-12T11:00:00Z\"}}\r\n"
        "{{\"_key\":\"types\",\"buildNumber\":2}}\r\n",
        build);
}

std::string sde_zip_route(int64_t build) {
    return fmt::format("/tranquility/eve-online-static-data-{}-jsonl.zip", build);
}

std::string zip_bytes(const SdeZip& zip) {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-zipbytes-XXXXXX").string();
    // mkstemp puts the chosen name into tmpl and creates the file. Only the name is needed, as
    // libzip opens the path itself.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("zip_bytes: mkstemp failed");
    ::close(fd);
    auto written = zip.write(tmpl);
    if (!written) {
        fs::remove(tmpl);
        throw std::runtime_error("zip_bytes: " + written.error().text);
    }
    std::string bytes = read_file(tmpl);
    fs::remove(tmpl);
    return bytes;
}

const std::string& small_sde_bytes() {
    static const std::string bytes = zip_bytes(small_sde());
    return bytes;
}

std::string padded_sde_bytes(std::size_t padding) {
    // The fixed seed gives the same bytes in each run.
    std::mt19937_64 random(20250612);
    std::string noise(padding, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xff);
    SdeZip zip = small_sde();
    zip.raw("padding.bin", std::move(noise));
    return zip_bytes(zip);
}

FakeReply zip_reply(std::string bytes) {
    FakeReply r;
    r.status = 200;
    r.headers.emplace_back("Content-Type", "application/zip");
    r.body = std::move(bytes);
    return r;
}

void serve_sde_site(HttpFake& site, int64_t build, std::string zip) {
    // The pointer and the route follow `build`, but the zip is served as given: small_sde() still
    // says 3044337 inside when another build is announced.
    site.reply("GET", std::string(kSdePointerRoute), FakeReply::text(200, sde_pointer_text(build)));
    site.reply("GET", sde_zip_route(build), zip_reply(std::move(zip)));
}

std::vector<std::string> folder_names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code form ends the loop when the folder cannot be read, where the other would
    // throw. Directory order is unspecified, hence the sort.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantrel::test
