#include "tests/support/served_program.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace vantrel::test {

using namespace std::chrono_literals;

ServedProgram::ServedProgram(const std::string& program, const std::filesystem::path& home,
                             const std::filesystem::path& config_home, const Env& env) {
    // A free port can be taken by another test's program between the look and
    // the bind: such a start is tried again on another port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            (void)child_->wait(5s);
            child_.reset();
            failure_.clear();
        }
        if (start(program, home, config_home, env)) {
            ready_ = true;
            return;
        }
        if (!child_ || failure_.find("Address already in use") == std::string::npos) return;
    }
}

bool ServedProgram::start(const std::string& program, const std::filesystem::path& home,
                          const std::filesystem::path& config_home, const Env& env) {
    port_ = free_loopback_port();
    if (port_ == 0) {
        failure_ = "no free loopback port";
        return false;
    }
    host_ = "127.0.0.1:" + std::to_string(port_);
    Env vars = {
        {"VANTREL_HOME", home.string()},
        {"XDG_CONFIG_HOME", config_home.string()},
        {"VANTREL_PORT", std::to_string(port_)},
        {"VANTREL_NO_JOBS", "1"},
        // Nothing in these tests may reach the real ESI, static-data site or
        // EVE-Scout; the player count just stays hidden, the star map missing
        // and the Map page's Thera list unanswered.
        {"VANTREL_ESI_BASE", "http://127.0.0.1:9"},
        {"VANTREL_SDE_BASE", "http://127.0.0.1:9"},
        {"VANTREL_SSO_BASE", "http://127.0.0.1:9"},
        {"VANTREL_FUZZWORK_BASE", "http://127.0.0.1:9"},
        {"VANTREL_EVESCOUT_BASE", "http://127.0.0.1:9"},
        // The Library's state route may start a refresh in any of them.
        {"VANTREL_WIKI_BASE", "http://127.0.0.1:9"},
    };
    for (const auto& [name, value] : env) vars[name] = value;
    child_ = std::make_unique<ChildProcess>(std::vector<std::string>{program, "serve"}, vars);
    if (!child_->started()) {
        failure_ = "vantrel serve did not start";
        return false;
    }
    const std::string out = child_->read_stdout_lines(2, 10s);
    const std::string prefix = "Open this address in your browser:\nhttp://" + host_ + "/?k=";
    if (!out.starts_with(prefix) || out.size() != prefix.size() + 65) {
        failure_ = "unexpected first lines: " + out + child_->err();
        return false;
    }
    token_ = out.substr(prefix.size(), 64);
    if (!wait_for_health(port_, 10s)) {
        failure_ = "no /health answer: " + child_->err();
        return false;
    }
    // The address is printed before the bind, so a program of another test that
    // took the port may be what answered /health. Only this program knows its
    // token: the other refuses it before routing what this one calls unknown.
    const auto own = get("/no-such-page");
    if (!own) {
        failure_ = "no answer past /health: " + child_->err();
        return false;
    }
    if (own->status == 403) {
        failure_ = "another program answers on the port (Address already in use): " + child_->err();
        return false;
    }
    return true;
}

ServedProgram::~ServedProgram() {
    if (!child_ || !child_->started() || stopped_) return;
    const auto status = stop();
    EXPECT_EQ(status, 0) << "vantrel serve did not end cleanly on SIGTERM:\n" << child_->err();
}

std::optional<int> ServedProgram::stop(std::chrono::milliseconds limit) {
    stopped_ = true;
    if (!child_ || !child_->started()) return std::nullopt;
    child_->signal(SIGTERM);
    return child_->wait(limit);
}

std::string ServedProgram::err() { return child_ ? child_->err() : std::string(); }

std::optional<RawResponse> ServedProgram::get(std::string_view target) const {
    return raw_exchange(port_, request_text("GET", target, host_, {"Cookie: vantrel_token=" + token_}));
}

std::optional<RawResponse> ServedProgram::send(std::string_view method, std::string_view target,
                                               const std::vector<std::string>& extra_headers, std::string_view body,
                                               std::chrono::milliseconds timeout) const {
    std::vector<std::string> headers = {"Cookie: vantrel_token=" + token_, "Origin: http://" + host_};
    headers.insert(headers.end(), extra_headers.begin(), extra_headers.end());
    return raw_exchange(port_, request_text(method, target, host_, headers, body), timeout);
}

}  // namespace vantrel::test
