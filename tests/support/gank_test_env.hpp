// What a gank watch test needs around it: a fresh home folder, the gank watch's
// clock standing still (every sleep recorded, none blocking), the zKillboard
// site and R2Z2 feed bases on one loopback fake at addresses neither of which
// begins with the other, the zKillboard waits forgotten, the attempt time limit
// shortened, and the log lines written (DEBUG included). Put back at the end.
//
//     test::GankTestEnv env;
//     env.zkill.reply("GET", env.feed_path("/sequence.json"), FakeReply::json(200, R"({"sequence":5})"));
//     auto got = app::zkill_get(env.feed_url("/sequence.json"));
#pragma once
#include "app/gankwatch/gank_clock.hpp"
#include "tests/support/fake_time.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

// The gank watch's clock for the life of the object.
class FakeGankClock : public FakeTime {
public:
    explicit FakeGankClock(double start = 1'740'830'400.0);   // 2025-03-01T12:00:00Z
    ~FakeGankClock();

private:
    app::GankClock previous_;
};

class GankTestEnv {
public:
    // How long each zKillboard attempt may take here (20 s in the program).
    static constexpr std::chrono::milliseconds kAttemptLimit{400};

    // A served program in the same home needs the user's own seal key.
    explicit GankTestEnv(TempHome::Sealing sealing = TempHome::Sealing::TestSealer);
    ~GankTestEnv();
    GankTestEnv(const GankTestEnv&) = delete;
    GankTestEnv& operator=(const GankTestEnv&) = delete;

    // Paths on the fake and the full addresses the client is given.
    static std::string site_path(std::string_view rest) { return "/zkb" + std::string(rest); }
    static std::string api_path(std::string_view rest) { return "/zkb/api" + std::string(rest); }
    static std::string feed_path(std::string_view rest) { return "/r2z2/ephemeral" + std::string(rest); }
    std::string api_url(std::string_view rest) const { return zkill.base_url() + api_path(rest); }
    std::string feed_url(std::string_view rest) const { return zkill.base_url() + feed_path(rest); }

    std::vector<std::string> log_lines() const { return log.lines(); }

    TempHome home;
    FakeGankClock clock;
    HttpFake zkill;
    LogCapture log;

private:
    std::chrono::milliseconds previous_limit_;
};

}  // namespace vantrel::test
