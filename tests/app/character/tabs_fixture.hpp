// The surroundings of the character page's tab tests: the summary fixture's
// home, pilots and loopback ESI, plus the static data a tab reads (market types
// by name and id, systems and gates, item volumes) written straight into universe.db.
#pragma once
#include "core/sde/universe_db.hpp"
#include "tests/app/character/summary_fixture.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::app {

class TabsFixture : public SummaryFixture {
protected:
    int universe_version = 0;

    // Runs SQL on universe.db and moves the file's time on, as a new import
    // does, so the shared tables built from it are read again.
    void universe_sql(const std::string& sql) {
        {
            auto conn = core::open_universe_db(core::universe_db_path());
            ASSERT_TRUE(conn) << conn.error().text;
            auto done = conn->exec(sql);
            ASSERT_TRUE(done) << done.error().text << "\n" << sql;
        }
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(core::universe_db_path(), base + std::chrono::minutes(++universe_version));
    }
    // Replaces the market types with these "(id, 'name', group, volume)" rows.
    void market_types(std::string_view values) {
        universe_sql("DELETE FROM market_types;" +
                     (values.empty() ? std::string() : "INSERT INTO market_types VALUES " + std::string(values) + ";"));
    }
};

}  // namespace vantrel::app
