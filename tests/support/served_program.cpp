#include "tests/support/served_program.hpp"

#include <csignal>

namespace vantrel::test {

using namespace std::chrono_literals;

ServedProgram::ServedProgram(const std::string& program, const std::filesystem::path& home,
                             const std::filesystem::path& config_home, const Env& env) {
    port_ = free_loopback_port();
    if (port_ == 0) {
        failure_ = "no free loopback port";
        return;
    }
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    Env all{
        {"VANTREL_HOME", home.string()},
        {"XDG_CONFIG_HOME", config_home.string()},
        {"VANTREL_PORT", std::to_string(port_)},
        {"VANTREL_NO_JOBS", "1"},
        // Nothing in these tests may reach the real ESI or static-data site; the
        // player count just stays hidden and the star map missing.
        {"VANTREL_ESI_BASE", "http://127.0.0.1:9"},
        {"VANTREL_SDE_BASE", "http://127.0.0.1:9"},
    };
    for (const auto& [name, value] : env) all[name] = value;
    child_ = std::make_unique<ChildProcess>(std::vector<std::string>{program, "serve"}, all);
    if (!child_->started()) {
        failure_ = "vantrel serve did not start";
        return;
    }
    const std::string out = child_->read_stdout_lines(2, 10s);
    const std::string prefix = "Open this address in your browser:\nhttp://" + host + "/?k=";
    if (!out.starts_with(prefix) || out.size() != prefix.size() + 65) {
        failure_ = "unexpected first lines: " + out + child_->err();
        return;
    }
    token_ = out.substr(prefix.size(), 64);
    if (!wait_for_health(port_, 10s)) {
        failure_ = "no /health answer: " + child_->err();
        return;
    }
    ready_ = true;
}

ServedProgram::~ServedProgram() {
    if (child_ && child_->started()) {
        child_->signal(SIGTERM);
        child_->wait(10s);
    }
}

std::optional<RawResponse> ServedProgram::get(std::string_view target) const {
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    return raw_exchange(port_, request_text("GET", target, host, {"Cookie: vantrel_token=" + token_}));
}

}  // namespace vantrel::test
