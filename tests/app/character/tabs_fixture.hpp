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
#include <vector>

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
    // A list route of the pilot in pages, as ESI serves it: the first without a
    // page number and with X-Pages, the others by "page=N".
    void serve_pages(std::string_view suffix, std::vector<std::string> pages) {
        const std::string count = std::to_string(pages.size());
        esi.on("GET", fmt::format("/characters/{}{}", kAna, suffix), [pages, count](const test::FakeRequest& req) {
            size_t page = 1;
            if (auto at = req.query.find("page="); at != std::string::npos) page = std::stoul(req.query.substr(at + 5));
            if (page < 1 || page > pages.size()) return test::esi_error(404, "no such page");
            return test::FakeReply::json(200, pages[page - 1]).with_header("X-Pages", count);
        });
    }
    // Ana signed in with every summary route answered.
    void ana_signed_in(std::string role = "") {
        add_pilot(kAna, "Ana Pilot", "Main", std::move(role));
        save_pilots();
        test::serve_pilot(esi, test::full_pilot(kAna, page.now()));
    }
    std::string panel(std::string_view title, std::string_view body) const {
        return "<section class=\"panel\"><header><h2>" + std::string(title) + "</h2></header><div class=\"scroll\">" +
               std::string(body) + "</div></section>";
    }

    // Replaces the market types with these "(id, 'name', group, volume)" rows.
    void market_types(std::string_view values) {
        universe_sql("DELETE FROM market_types;" +
                     (values.empty() ? std::string() : "INSERT INTO market_types VALUES " + std::string(values) + ";"));
    }
};

}  // namespace vantrel::app
