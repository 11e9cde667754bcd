// The static-data site for the update tests, served from the loopback fake: the
// pointer file naming a build and that build's zip, built in code. Used by the
// in-process update tests and the console program's black-box tests.
#pragma once
#include "tests/support/http_fake.hpp"
#include "tests/support/sde_fixture.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrel::test {

inline constexpr int64_t kSmallSdeBuild = 3044337;

// CCP's form: several lines, CRLF line ends, a blank line, and the "sde" line
// not first.
std::string sde_pointer_text(int64_t build);

inline constexpr std::string_view kSdePointerRoute = "/tranquility/latest.jsonl";
// "/tranquility/eve-online-static-data-<build>-jsonl.zip"
std::string sde_zip_route(int64_t build);

// The bytes of a zip as written to disk.
std::string zip_bytes(const SdeZip& zip);
// small_sde() as bytes, made once.
const std::string& small_sde_bytes();
// small_sde() with an incompressible member of `padding` bytes that the import
// never reads, for downloads long enough to report progress.
std::string padded_sde_bytes(std::size_t padding);

FakeReply zip_reply(std::string bytes);

// The pointer file names `build` and its route serves `zip`.
void serve_sde_site(HttpFake& site, int64_t build, std::string zip);

// The names in a folder, sorted (empty when it is missing).
std::vector<std::string> folder_names(const std::filesystem::path& dir);

}  // namespace vantrel::test
