// A test home for the whole Map page: the system panel's home (loopback ESI,
// zKillboard and Fuzzwork, the clocks at kT) with EVE-Scout on a loopback fake
// too (answering an empty list until a test says otherwise, with a short time
// limit), no remembered EVE-Scout failure, no scan an earlier test published,
// and helpers to store links, write the characters file and draw the page.
#pragma once
#include "app/wormhole/chain_page.hpp"
#include "app/wormhole/evescout.hpp"
#include "app/wormhole/links_store.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "tests/app/wormhole/panel_home.hpp"
#include "tests/support/process_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

class MapHome : public PanelHome {
protected:
    HttpFake scout;

    void SetUp() override {
        PanelHome::SetUp();
        env.home().set_env(std::string(app::kEveScoutBaseVar), scout.base_url());
        app::reset_evescout_for_tests();
        clear_finished_scans();   // the EVE-Scout section's home is this test's, not an earlier industry scan's
        previous_timeout_ = app::set_evescout_timeout_for_tests(std::chrono::milliseconds(500));
        scout.reply("GET", std::string(app::kEveScoutSignaturesPath), FakeReply::json(200, "[]"));
    }
    void TearDown() override {
        (void)app::set_evescout_timeout_for_tests(previous_timeout_);
        app::reset_evescout_for_tests();
        PanelHome::TearDown();
    }

    size_t scout_requests() const { return scout.count("GET", app::kEveScoutSignaturesPath); }

    // Both clocks the page reads: the chain map's and the reply cache's.
    void set_now(double t) {
        now = t;
        env.clock.set_now(t);
    }

    static void put_link(const domain::wormhole::Link& link) { ASSERT_TRUE(app::save_link(core::db_path(), link)); }

    // The characters file with these pilots, the first one the main when `main_first`.
    static void save_pilots(const std::vector<std::pair<int64_t, std::string>>& pilots, bool main_first = false) {
        core::CharacterMap records;
        for (const auto& [id, name] : pilots) {
            core::Character c;
            c.character_id = id;
            c.name = name;
            c.owner_hash = "h" + std::to_string(id);
            c.main = main_first && id == pilots.front().first;
            records[id] = c;
        }
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, records));
    }

    static std::string page(std::optional<int64_t> selected = std::nullopt) {
        std::string out;
        app::render_wormhole_chain(out, selected);
        return out;
    }

private:
    std::chrono::milliseconds previous_timeout_{};
};

}  // namespace vantrel::test
