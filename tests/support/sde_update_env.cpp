/*
 * Directs the updater to the loopback site through environment variables and replaces its timing
 * hooks, keeping the earlier hooks for the destructor to restore.
 */
#include "tests/support/sde_update_env.hpp"

#include "tests/support/sde_site.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel::test {

using namespace std::chrono_literals;

SdeUpdateEnv::SdeUpdateEnv() {
    env.home().set_env(std::string(core::kSdeBaseEnv), site.base_url());
    const auto tmp = env.home().root() / "tmp";
    std::filesystem::create_directories(tmp);
    env.home().set_env("TMPDIR", tmp.string());
    // With an empty sleep, retries follow at once, and a stalled download is given one second.
    previous_ = core::set_sde_update_hooks_for_tests({
        .now = [] { return 1'750'000'000.0; },
        .sleep = [](std::chrono::seconds) {},
        .stall_time = 1s,
    });
}

SdeUpdateEnv::~SdeUpdateEnv() { core::set_sde_update_hooks_for_tests(previous_); }

std::string SdeUpdateEnv::pointer_url() const { return site.base_url() + std::string(kSdePointerRoute); }

void SdeUpdateEnv::install() {
    serve_sde_site(site, kSmallSdeBuild, small_sde_bytes());
    auto got = core::update_sde(true, [](std::string_view) {});
    ASSERT_TRUE(got) << got.error().text;
    // Drops the requests made by the installation, so a test's log starts with its own.
    site.clear_log();
}

}  // namespace vantrel::test
