// The console program's `serve` as a user runs it, for black-box tests of the
// dashboard: the built vantrel on a free loopback port, with the test's home and
// config folders, the jobs off and ESI, the static-data site and the wiki
// pointed at a dead loopback port unless the test names others; the session
// token read from its first lines; requests with the session cookie. SIGTERM
// must end it with status 0: the destructor checks.
#pragma once
#include "tests/support/child_process.hpp"
#include "tests/support/loopback_http.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

class ServedProgram {
public:
    using Env = std::map<std::string, std::optional<std::string>>;
    // `env` adds variables or replaces the defaults (VANTREL_ESI_BASE among them).
    ServedProgram(const std::string& program, const std::filesystem::path& home, const std::filesystem::path& config_home,
                  const Env& env = {});
    ~ServedProgram();
    ServedProgram(const ServedProgram&) = delete;
    ServedProgram& operator=(const ServedProgram&) = delete;

    // True once the address line was printed and /health answers.
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }

    std::uint16_t port() const { return port_; }
    const std::string& host() const { return host_; }   // "127.0.0.1:{port}"
    const std::string& token() const { return token_; }
    std::string base_url() const { return "http://" + host_; }

    // A same-origin GET that carries the session cookie.
    std::optional<RawResponse> get(std::string_view target) const;
    // Any request with the session cookie and the same-origin headers a page sends.
    std::optional<RawResponse> send(std::string_view method, std::string_view target,
                                    const std::vector<std::string>& extra_headers = {}, std::string_view body = {},
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Sends SIGTERM and waits for the end: the exit status, nothing when it outlasted
    // the limit. The destructor does the same unless this ran, and expects 0.
    std::optional<int> stop(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Standard error so far (all of it once the program has ended).
    std::string err();

private:
    // One start on a port found free; false with failure_ saying why.
    bool start(const std::string& program, const std::filesystem::path& home,
               const std::filesystem::path& config_home, const Env& env);

    std::unique_ptr<ChildProcess> child_;
    std::uint16_t port_ = 0;
    std::string host_, token_, failure_;
    bool ready_ = false;
    bool stopped_ = false;
};

}  // namespace vantrel::test
