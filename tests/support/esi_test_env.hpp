// What every ESI test needs around it: a fresh home folder (TempHome), a contact,
// the ESI base pointed at a loopback fake, the fake clock, an empty reply memory
// and a closed reply store, no shutdown requested, and the log lines written.
// Everything is put back when the object goes.
#pragma once
#include "tests/support/fake_esi_clock.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

class EsiTestEnv {
public:
    // esi_base: the address ESI requests go to (a fake's base_url()), or none.
    // The home seals with its own seal key unless `sealing` says otherwise.
    explicit EsiTestEnv(std::optional<std::string> esi_base = std::nullopt,
                        std::string contact = "pilot@example.com",
                        TempHome::Sealing sealing = TempHome::Sealing::UserKey);
    ~EsiTestEnv();
    EsiTestEnv(const EsiTestEnv&) = delete;
    EsiTestEnv& operator=(const EsiTestEnv&) = delete;

    // A new contact for the running configuration (as the access page saves one).
    void set_contact(const std::string& contact);

    TempHome& home() { return home_; }
    std::filesystem::path data_dir() const { return home_.home() / "data"; }

    // Every record logged since the start, as "LEVEL target: message".
    std::vector<std::string> log_lines() const { return log_.lines(); }
    void clear_log() { log_.clear(); }

private:
    TempHome home_;

public:
    FakeEsiClock clock;

private:
    LogCapture log_;
};

}  // namespace vantrel::test
