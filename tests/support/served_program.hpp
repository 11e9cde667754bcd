// The console program's `serve` as a user runs it, for black-box tests of the
// dashboard: the built vantrel on a free loopback port, with the test's home and
// config folders, the jobs off and ESI and the static-data site pointed at a dead
// loopback port (a test may name others); the session token read from its first
// lines; GET with the session cookie.
#pragma once
#include "tests/support/child_process.hpp"
#include "tests/support/loopback_http.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

class ServedProgram {
public:
    using Env = std::map<std::string, std::optional<std::string>>;
    // `env` adds to (or replaces) the variables above.
    ServedProgram(const std::string& program, const std::filesystem::path& home, const std::filesystem::path& config_home,
                  const Env& env = {});
    ~ServedProgram();
    ServedProgram(const ServedProgram&) = delete;
    ServedProgram& operator=(const ServedProgram&) = delete;

    // True once the address line was printed and /health answers.
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }

    std::uint16_t port() const { return port_; }
    const std::string& token() const { return token_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A same-origin GET that carries the session cookie.
    std::optional<RawResponse> get(std::string_view target) const;

private:
    std::unique_ptr<ChildProcess> child_;
    std::uint16_t port_ = 0;
    std::string token_, failure_;
    bool ready_ = false;
};

}  // namespace vantrel::test
