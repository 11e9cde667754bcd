/*
 * Builds the Library from the facts, prices and stored wiki pages, and publishes it.
 * rebuild_library gathers the inputs, assembles the lists and compares them with the kept counts.
 * A sudden loss only has its first time noted; otherwise store_build writes the five values in one
 * transaction, and the shared index is replaced after the commit, so the index never runs ahead of
 * the database.
 */
#include "app/library/library_rebuild.hpp"

#include "app/library/library_facts.hpp"
#include "app/library/library_index.hpp"
#include "app/library/library_prices.hpp"
#include "app/library/library_status.hpp"
#include "app/library/library_store.hpp"
#include "app/pagekit/format.hpp"
#include "base/json_text.hpp"
#include "base/pattern.hpp"
#include "core/db/fault_point.hpp"
#include "core/storage/logger.hpp"
#include "domain/library/assembly.hpp"
#include "domain/library/loss_guard.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <array>
#include <span>
#include <utility>

namespace vantrel::app {

namespace {

namespace json = boost::json;
using domain::library::LeftOut;
using domain::library::WikiPages;

Error read_error(const Error& db_error) { return db_error.retold(std::string(kLibraryCantRead) + db_error.text); }

// Calls `row` once for each result row. An error can come after some rows were already handed
// over, so the caller must drop what it has gathered, as read_wiki_pages does by returning early.
Status read_rows(core::DbConn& db, std::string_view sql, auto&& row) {
    auto st = db.prepare(sql);
    if (!st) return std::unexpected(read_error(st.error()));
    while (true) {
        auto more = st->step();
        if (!more) return std::unexpected(read_error(more.error()));
        if (!*more) return ok();
        row(*st);
    }
}

// Hands the time on exactly as it is kept, whatever its JSON kind, and null when there is none.
json::value kept_prices_at(core::DbConn& db) {
    json::value prices = library_kept_get(db, kKeptPrices);
    const json::value* at = prices.is_object() ? prices.get_object().if_contains("at") : nullptr;
    return at ? *at : json::value(nullptr);
}

json::object about(core::DbConn& db, const LeftOut& left_out) {
    int64_t left = 0;
    // Adds up the titles under every reason: two under one and three under another give 5. A title
    // listed under two reasons counts twice.
    for (const auto& [reason, titles] : left_out) left += static_cast<int64_t>(titles.size());
    json::object out;
    out["ccp"] = universe_released(kReleasedSql);
    out["left"] = left;
    out["prices"] = kept_prices_at(db);
    out["wiki"] = read_library_time(library_kept_text(db, kKeptWikiAt)).value_or(0);
    return out;
}

// In one transaction; any failure rolls back, so the earlier values all stay.
// A test can fail each write through its fault point.
Status store_build(core::DbConn& db, std::span<const std::pair<std::string_view, std::string_view>> values) {
    if (auto begun = db.exec(kLibraryBeginSql); !begun) return std::unexpected(library_write_error(begun.error()));
    // The rollback's own result is dropped so that the caller gets the error that caused it.
    const auto give_up = [&](Error e) -> Status {
        (void)db.exec(kLibraryRollbackSql);
        return std::unexpected(std::move(e));
    };
    for (const auto& [key, value] : values) {
        if (auto fault = core::fault_point(fmt::format("library:store:{}", key)); !fault)
            return give_up(library_write_error(fault.error()));
        if (auto put = library_kept_put(db, key, value); !put) return give_up(std::move(put.error()));
    }
    // This failure is given as the database's own text.
    if (auto fault = core::fault_point("library:store:loss_since"); !fault) return give_up(std::move(fault.error()));
    // An accepted build ends a held-back loss. Being in the same transaction, the loss's time
    // survives if the build can't be stored.
    if (auto deleted = db.exec(kDeleteLossSinceSql); !deleted) return give_up(std::move(deleted.error()));
    if (auto fault = core::fault_point("library:store:commit"); !fault) return give_up(library_write_error(fault.error()));
    if (auto done = db.exec(kLibraryCommitSql); !done) return give_up(library_write_error(done.error()));
    return ok();
}

}  // namespace

Result<WikiPages> read_wiki_pages(core::DbConn& db) {
    WikiPages pages;
    TRY_VOID(read_rows(db, kPagesReadSql, [&](const core::Stmt& st) {
        pages.pages.insert_or_assign(st.col_text(0), domain::library::WikiPage{st.col_text(1), st.col_text(2)});
    }));
    TRY_VOID(read_rows(db, kMembersReadSql, [&](const core::Stmt& st) {
        // Members keep the order in which the query returns them.
        pages.members[st.col_text(0)].push_back(st.col_text(1));
    }));
    return pages;
}

std::string left_out_text(const LeftOut& left_out) {
    json::object out;
    for (const auto& [reason, titles] : left_out) {
        json::array list;
        list.reserve(titles.size());
        for (const std::string& title : titles) list.emplace_back(title);
        out[reason] = std::move(list);
    }
    // Sorting applies to the reasons; the titles inside each list stay in the order the assembly
    // gave them.
    return json_text(out, {.sort_keys = true});
}

Status rebuild_library(core::DbConn& db, double now) {
    library_progress_set(kLibraryChecking);
    auto facts = load_library_facts();
    if (!facts) {
        core::log_info(kLibraryLogTarget, "Library: no star map to read yet ({})", facts.error().text);
        return fail(std::string(kLibraryNoStarMap));
    }
    LibraryPrices prices = load_library_prices(db, facts->ores, now);
    facts->bids = std::move(prices.bids);
    facts->averages = std::move(prices.averages);
    // Taken before the pages are read and stored with the result; rebuild_due later compares it
    // with a newly made text to decide whether to build again.
    const std::string made_from = library_made_from(db);
    WikiPages pages = TRY(read_wiki_pages(db));

    // The counter keeps running between builds, so only the difference tells about this one: 12
    // before and 15 after logs 3.
    const uint64_t stops_before = pattern_limit_stops();
    domain::library::BuiltLibrary built = domain::library::assemble_library(*facts, pages, format_unix_date(now));
    if (const uint64_t stops = pattern_limit_stops() - stops_before; stops > 0)
        core::log_debug(kLibraryLogTarget, "Library: {} text searches stopped at their limit", stops);

    const json::value kept_rules = library_kept_get(db, kKeptRules);
    // A loss is held back only when the kept lists were made under the current rules version.
    // After a change of rules, smaller lists are accepted at once.
    if (auto loss = domain::library::find_library_loss(library_kept_get(db, kKeptCounts), built.lists);
        loss && domain::library::same_library_rules(kept_rules, kLibraryRulesVersion)) {
        // The first loss sets the time and later runs write the same time back, so the hold isn't
        // extended by each run. A loss first seen on day 0 and seen again on day 3 is still
        // counted from day 0.
        const double since = read_library_time(library_kept_text(db, kKeptLossSince)).value_or(now);
        if (now - since < domain::library::kLossHoldSeconds) {
            core::log_warn(kLibraryLogTarget, "Library: {} would go from {} to {}; the last good lists stay",
                           loss->section, json_text(loss->old_count), loss->new_count);
            return library_kept_put(db, kKeptLossSince, library_time_text(since));
        }
    }

    // Counted before "about" is added, so these counts cover the same lists that the loss check
    // looks at.
    const std::string counts = json_text(domain::library::section_counts(built.lists), {.sort_keys = true});
    built.lists["about"] = about(db, built.left_out);
    std::string lists = json_text(built.lists, {.sort_keys = true});
    const std::string left_out = left_out_text(built.left_out);
    const std::string rules = std::to_string(kLibraryRulesVersion);
    // These are views into the strings above, which must stay unchanged until store_build returns.
    const std::array<std::pair<std::string_view, std::string_view>, 5> values{{
        {kKeptLists, lists},
        {kKeptCounts, counts},
        {kKeptLeftOut, left_out},
        {kKeptMadeFrom, made_from},
        {kKeptRules, rules},
    }};
    TRY_VOID(store_build(db, values));
    // `lists` may be moved only now that nothing views it any more. The index is built from the
    // very text that was stored, so its version belongs to that text.
    put_library_index(build_library_index(std::move(lists)));
    return ok();
}

}  // namespace vantrel::app
