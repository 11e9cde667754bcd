// A test home for the chain map's write operations: a fresh home folder, the
// chain clock fixed at kT, no tracker state and no star map until a test makes
// them, a small star map to install, the desktop notices recorded, and the
// `signatures` rows written and read back with both their stamps.
#pragma once
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/links_store.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/paste_links.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::test {

struct RecordedNotice {
    std::string title, body, sound;
    bool operator==(const RecordedNotice&) const = default;
};

// A signatures row with both stamps.
struct StoredSig {
    domain::wormhole::Sig sig;
    double first_seen = 0, pasted_at = 0;
    bool operator==(const StoredSig&) const = default;
};

class ChainHome : public ::testing::Test {
protected:
    static constexpr double kT = 1'750'000'000;
    static constexpr int64_t kHigh = 30000001;  // "Jita", high-sec
    static constexpr int64_t kLow = 30000002;   // low-sec
    static constexpr int64_t kHome = 31000001;  // "J100001", C3
    static constexpr int64_t kDeep = 31000002;  // C5
    static constexpr int64_t kFar = 31000003;   // C2

    TempHome home;
    std::vector<RecordedNotice> notices;
    app::ChainNotice notice = [this](std::string_view title, std::string_view body, std::string_view sound) {
        notices.push_back({std::string(title), std::string(body), std::string(sound)});
    };

    void SetUp() override {
        app::reset_universe_map_for_tests();
        app::reset_live_state_for_tests();
        previous_clock_ = app::set_chain_clock([] { return kT; });
    }
    void TearDown() override {
        app::set_chain_clock(previous_clock_);
        app::reset_live_state_for_tests();
        app::reset_universe_map_for_tests();
    }

    static std::filesystem::path db() { return core::db_path(); }

    // B274 leads to high-sec, C247 to a C3, K162 is the exit side of any hole.
    static void install_map() {
        // A load that found no map waits before it looks at the file again.
        app::reset_universe_map_for_tests();
        write_installed_universe(MapFixture()
                                     .high_sec(kHigh, "Jita")
                                     .low_sec(kLow)
                                     .wormhole(kHome, 3, "J100001")
                                     .wormhole(kDeep, 5)
                                     .wormhole(kFar, 2)
                                     .wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8})
                                     .wh_type({"C247", 30584, 3, 1440.0, 2e9, 3e8})
                                     .wh_type({"K162", 30579, std::nullopt, 960.0, 2e9, 3e8})
                                     .sql());
        ASSERT_TRUE(app::load_universe_map());
    }

    // The tracker's state, so a test can see the reload of its links.
    static void start_tracker() {
        app::LiveStateGuard live;
        live.create({});
    }
    static domain::wormhole::LinkMap live_links() {
        app::LiveStateGuard live;
        return live.get() ? live->links : domain::wormhole::LinkMap{};
    }

    static void put_sig(int64_t system, const domain::wormhole::Sig& s, double first_seen, double pasted_at) {
        auto conn = core::open_db(db());
        ASSERT_TRUE(conn) << conn.error().text;
        auto st = conn->prepare("INSERT OR REPLACE INTO signatures VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        ASSERT_TRUE(st) << st.error().text;
        st->bind(1, system).bind(2, s.sig_id).bind(3, s.group).bind(4, s.name).bind(5, s.signal).bind(6, s.code);
        st->bind(7, s.note).bind(8, first_seen).bind(9, pasted_at);
        ASSERT_TRUE(st->run());
    }
    // A row pasted at kT - 100 and first seen then.
    static void put_sig(int64_t system, std::string id, std::string group = "Wormhole", std::string code = "",
                        std::string note = "") {
        put_sig(system, {std::move(id), std::move(group), "", 50, std::move(code), std::move(note), false}, kT - 100,
                kT - 100);
    }

    // The system's rows by id; `missing` is never set here.
    static std::vector<StoredSig> sigs_of(int64_t system) {
        std::vector<StoredSig> out;
        auto conn = core::open_db(db());
        if (!conn) return out;
        auto st = conn->prepare(
            "SELECT sig_id, grp, name, signal, code, note, first_seen, pasted_at FROM signatures WHERE system_id = ?1 "
            "ORDER BY sig_id");
        if (!st) return out;
        st->bind(1, system);
        core::for_each_row(*st, [&](core::Stmt& r) {
            out.push_back(
                {{r.col_text(0), r.col_text(1), r.col_text(2), r.col_double(3), r.col_text(4), r.col_text(5), false},
                 r.col_double(6),
                 r.col_double(7)});
        });
        return out;
    }
    static std::vector<std::string> sig_ids_of(int64_t system) {
        std::vector<std::string> ids;
        for (const StoredSig& s : sigs_of(system)) ids.push_back(s.sig.sig_id);
        return ids;
    }

    static void put_link(const domain::wormhole::Link& link) { ASSERT_TRUE(app::save_link(db(), link)); }
    static domain::wormhole::LinkMap links() { return app::load_links(db(), kT); }

private:
    std::function<double()> previous_clock_;
};

}  // namespace vantrel::test
