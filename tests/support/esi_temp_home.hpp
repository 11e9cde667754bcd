// A fresh home folder (TempHome: new VANTREL_HOME and XDG_CONFIG_HOME, the test
// sealer) set up for ESI: a contact, the ESI base pointed at a loopback fake,
// the fake clock, an empty reply memory and a closed reply store, and the log
// records captured. Everything is put back when the object goes.
#pragma once
#include "tests/support/fake_esi_clock.hpp"
#include "tests/support/temp_home.hpp"

#include "core/logger.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

class EsiTempHome {
public:
    explicit EsiTempHome(const std::string& esi_base, const std::string& contact = "pilot@example.com");
    ~EsiTempHome();
    EsiTempHome(const EsiTempHome&) = delete;
    EsiTempHome& operator=(const EsiTempHome&) = delete;

    TempHome& home() { return home_; }
    // Every record logged since the start, as "LEVEL target: message".
    std::vector<std::string> log_lines() const;

private:
    TempHome home_;

public:
    FakeEsiClock clock;

private:
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_;
    core::LogSink previous_sink_;
};

}  // namespace vantrel::test
