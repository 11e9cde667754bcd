// What every ESI test needs around it: fresh VANTREL_HOME and XDG_CONFIG_HOME
// folders, a contact, the ESI base pointed at a loopback fake, the fake clock,
// an empty reply memory and a closed reply store, and the log lines written.
// Everything is put back when the object goes.
#pragma once
#include "tests/support/fake_esi_clock.hpp"

#include "core/logger.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

class EsiTestEnv {
public:
    // esi_base: the address ESI requests go to (a fake's base_url()), or none.
    explicit EsiTestEnv(std::optional<std::string> esi_base = std::nullopt,
                        std::string contact = "pilot@example.com");
    ~EsiTestEnv();
    EsiTestEnv(const EsiTestEnv&) = delete;
    EsiTestEnv& operator=(const EsiTestEnv&) = delete;

    // A new contact for the running configuration (as the access page saves one).
    void set_contact(const std::string& contact);

    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path data_dir() const { return home() / "data"; }

    // Every record logged since the start, as "LEVEL target: message".
    std::vector<std::string> log_lines() const;
    void clear_log();

    FakeEsiClock clock;

private:
    std::filesystem::path root_;
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_;
    core::LogSink previous_sink_;
};

}  // namespace vantrel::test
