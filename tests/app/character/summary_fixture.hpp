// The surroundings of the character summary and page tests: a fresh home with
// pilots in its characters file, ESI on a loopback fake that plays their routes
// (tests/support/pilot_esi_fake.hpp), the ESI and page clocks standing still,
// and an empty summary cache before and after.
#pragma once
#include "app/character/character_summary.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

namespace vantrel::app {

inline constexpr int64_t kAna = 90000001;
// More pilots for the pages that show every pilot at once.
inline constexpr int64_t kBea = 90000002;
inline constexpr int64_t kCid = 90000003;
inline constexpr int64_t kDee = 90000004;

class SummaryFixture : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::FakePageClock page{1'700'000'000.0};
    core::CharacterMap pilots;
    std::optional<test::HttpFake> sso;

    void SetUp() override {
        core::reset_token_refresh_state_for_tests();
        reset_summary_cache_for_tests();
        test::serve_universe(esi);
    }
    void TearDown() override { reset_summary_cache_for_tests(); }

    core::Character& add_pilot(int64_t id, std::string name, std::string account = "Main", std::string role = "") {
        return pilots[id] = test::pilot_record(id, std::move(name), std::move(account), std::move(role));
    }
    // A pilot whose access token has lapsed, with an SSO that refuses every
    // refresh: it gets no ESI client.
    core::Character& add_lapsed_pilot(int64_t id, std::string name, std::string account) {
        if (!sso) {
            sso.emplace();
            sso->reply("POST", "/v2/oauth/token", test::esi_error(400, "invalid_grant"));
            env.home().set_env(std::string(core::kSsoBaseVar), sso->base_url());
        }
        core::Character& c = add_pilot(id, std::move(name), std::move(account));
        c.access_token.clear();
        c.expires_at = 0;
        return c;
    }
    void save_pilots() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }

    // Ana with every route as full_pilot gives it, but `suffix` answering `reply`.
    void serve_ana_with(std::string_view suffix, test::FakeReply reply) {
        test::PilotReplies p = test::full_pilot(kAna, page.now());
        p.routes.insert_or_assign(std::string(suffix), std::move(reply));
        test::serve_pilot(esi, p);
    }

    size_t reads_of(int64_t id, std::string_view suffix) const {
        return esi.count("GET", fmt::format("/characters/{}{}", id, suffix));
    }
    // How many of the summary's eleven routes were read, each counted once per read.
    size_t summary_reads(int64_t id) const {
        size_t n = 0;
        for (std::string_view suffix : test::kSummaryRoutes) n += reads_of(id, suffix);
        return n;
    }
};

}  // namespace vantrel::app
