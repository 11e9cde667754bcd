// The surroundings of a star map update run in the test process: a fresh home
// with a contact, the static-data site on a loopback fake (VANTREL_SDE_BASE), a
// temporary folder of its own, and the update's clock and retry pause standing
// still. Everything is put back when the object goes.
#pragma once
#include "core/sde/sde_update.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <filesystem>

namespace vantrel::test {

class SdeUpdateEnv {
public:
    SdeUpdateEnv();
    ~SdeUpdateEnv();
    SdeUpdateEnv(const SdeUpdateEnv&) = delete;
    SdeUpdateEnv& operator=(const SdeUpdateEnv&) = delete;

    HttpFake site;
    EsiTestEnv env;

    std::filesystem::path universe_db() const { return env.data_dir() / "universe.db"; }
    // The address of the site's pointer file, as update errors name it.
    std::string pointer_url() const;
    // Serves the small static data as the current build and installs it.
    void install();

private:
    core::SdeUpdateHooks previous_;
};

}  // namespace vantrel::test
