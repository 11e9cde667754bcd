// What the sync tests share: a fresh home with loopback fakes of ESI and Fuzzwork,
// pilots stored in the characters file, and reads of the user database.
#pragma once
#include "app/readmodel/prices.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/db/db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

inline constexpr std::string_view kWalletScope = "esi-wallet.read_character_wallet.v1";

// A fixture takes this as a second base, so each test gets its own fakes, home and pilots. Prices
// and sync jobs keep state for the whole process, so it is reset both before and after a test.
class SyncEnv {
public:
    HttpFake esi;
    HttpFake fuzzwork;
    // Must stay below esi: members are built in the order they are declared, and this one needs
    // the fake's address.
    EsiTestEnv env{esi.base_url()};
    core::CharacterMap pilots;

    SyncEnv() {
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        app::reset_prices_for_tests();
        app::set_fuzzwork_timeout_for_tests(std::chrono::milliseconds(2000));
        app::reset_sync_jobs_for_tests();
        // Every hub type has an offer unless a test says otherwise.
        fuzzwork.reply("GET", "/aggregates/", FakeReply::json(200, "{}"));
        esi.reply("GET", "/markets/prices", FakeReply::json(200, "[]"));
        esi.reply("GET", "/markets/19000001/history", FakeReply::json(200, "[]"));
    }
    ~SyncEnv() {
        esi.stop();
        fuzzwork.stop();
        app::reset_prices_for_tests();
        app::reset_sync_jobs_for_tests();
    }

    // Returns the stored record, so a test can change it in place, as in add_pilot(2,
    // "Bo").scopes.clear(). The sync sees none of it until save_pilots() writes the file.
    core::Character& add_pilot(int64_t id, std::string name) {
        core::Character& c = pilots[id] = pilot_record(id, std::move(name));
        c.scopes = {std::string(kWalletScope), "esi-industry.read_character_mining.v1"};
        return c;
    }
    void save_pilots() {
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        // A failed ASSERT ends only this function, which must return void for it; the test itself
        // goes on.
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }

    // Every request that named the pilot's id in its path.
    size_t requests_naming(int64_t id) const {
        size_t n = 0;
        // The slashes on both sides keep id 1 from matching /markets/19000001/history. The slash
        // added to the path below lets an id at its very end match too.
        const std::string part = fmt::format("/{}/", id);
        for (const auto& r : esi.requests())
            if ((r.path + "/").find(part) != std::string::npos) ++n;
        return n;
    }

    // A database that can't be opened and a query that fails both give nullopt, so a test that
    // expects a value fails in its comparison.
    static std::optional<int64_t> db_int(std::string_view sql) {
        auto db = core::open_db(core::db_path());
        if (!db) return std::nullopt;
        auto n = db->query_int(sql);
        return n ? *n : std::nullopt;
    }
    static std::optional<std::string> db_text(std::string_view sql) {
        auto db = core::open_db(core::db_path());
        if (!db) return std::nullopt;
        auto t = db->query_text(sql);
        return t ? *t : std::nullopt;
    }
    // Used to set up a test, so unlike the reads it reports a failure with the database's own
    // text.
    static void db_exec(std::string_view sql) {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        auto done = db->exec(sql);
        ASSERT_TRUE(done) << done.error().text;
    }
};

}  // namespace vantrel::test
