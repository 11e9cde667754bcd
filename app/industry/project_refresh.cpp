/*
 * Carries game jobs and sales from the database into the project book and saves it if anything
 * changed. The database reads run before the book lock is taken; the book is then loaded a second
 * time under the lock, and only that copy is updated and saved. Jobs are applied before sales. The
 * refresh is installed as a follow-up to the industry sync, and it returns error texts, with an
 * empty list when it succeeded or had nothing to do.
 */
#include "app/industry/project_refresh.hpp"

#include "app/industry/job_sync.hpp"
#include "app/industry/project_context.hpp"
#include "app/industry/project_store.hpp"
#include "app/market/trader_fees.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/sync/project_sales.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/storage/character_store.hpp"
#include "domain/industry/project_book.hpp"
#include "domain/industry/project_progress.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace vantrel::app {

namespace {

// read_game_jobs fetches these columns by position, so their order and the indexes there must
// change together.
constexpr std::string_view kJobsSql =
    "SELECT job_id, character_id, product_type_id, runs, status, start_date, end_date, cost, material_cost\n"
    "             FROM industry_jobs WHERE activity = 1 AND start_date >= ?1";
constexpr std::string_view kSalesSql =
    "SELECT transaction_id, type_id, quantity, unit_price, date, client_id FROM transactions\n"
    "             WHERE is_buy = 0 AND date >= ?1";

// Guards g_pause, which is both set and copied under it.
std::mutex g_pause_mu;
std::function<void()> g_pause;

// The result is at least 1: a missing context, an unknown product or a stored count of zero or
// less all give 1.
int64_t units_per_run(const std::optional<ProjectContext>& ctx, int64_t product) {
    if (!ctx) return 1;
    const auto& blueprints = ctx->tables->plan_blueprints;
    auto it = blueprints.find(product);
    return it == blueprints.end() ? 1 : std::max<int64_t>(1, it->second.units_per_run);
}

std::vector<domain::JobRow> read_game_jobs(core::DbConn& db, const std::string& since,
                                           const std::optional<ProjectContext>& ctx) {
    std::vector<domain::JobRow> rows;
    auto st = db.prepare(kJobsSql);
    if (!st) return rows;
    st->bind(1, since);
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto job_id = st->int_at(0), character = st->int_at(1), runs = st->int_at(3);
        auto status = st->text_at(4), start = st->text_at(5), end = st->text_at(6);
        // A row missing any of these values is skipped, and reading goes on with the next.
        if (!job_id || !character || !runs || !status || !start || !end) continue;
        // NULL and unreadable are told apart: a NULL product is accepted and becomes 0 below,
        // while a value that cannot be read as an integer drops the row. The two costs follow the
        // same rule.
        if (!st->col_null(2) && !st->int_at(2)) continue;
        if ((!st->col_null(7) && !st->real_at(7)) || (!st->col_null(8) && !st->real_at(8))) continue;
        domain::JobRow r;
        r.job_id = *job_id;
        r.character_id = *character;
        r.product_type_id = st->int_at(2).value_or(0);
        r.runs = *runs;
        r.status = std::move(*status);
        r.start_date = std::move(*start);
        r.end_date = std::move(*end);
        r.cost = st->real_at(7).value_or(0);
        r.material_cost = st->real_at(8).value_or(0);
        r.units_per_run = units_per_run(ctx, r.product_type_id);
        rows.push_back(std::move(r));
    }
    return rows;
}

// (sale, buyer) pairs; a sale without a buyer gets 0, which is nobody's id.
std::vector<std::pair<SaleRow, int64_t>> read_sales(core::DbConn& db, const std::string& since) {
    std::vector<std::pair<SaleRow, int64_t>> rows;
    auto st = db.prepare(kSalesSql);
    if (!st) return rows;
    st->bind(1, since);
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto id = st->int_at(0), type = st->int_at(1), quantity = st->int_at(2);
        auto price = st->real_at(3);
        auto date = st->text_at(4);
        if (!id || !type || !quantity || !price || !date) continue;
        if (!st->col_null(5) && !st->int_at(5)) continue;
        rows.emplace_back(SaleRow{*id, *type, *quantity, *price, std::move(*date)}, st->int_at(5).value_or(0));
    }
    return rows;
}

// Stays empty when the character store cannot be loaded.
std::unordered_set<int64_t> own_character_ids() {
    std::unordered_set<int64_t> ids;
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store)) ids.insert(c.character_id);
    return ids;
}

domain::UnplannedRuns unplanned_runs(const ProjectContext& ctx, const domain::Book& book) {
    const std::vector<domain::BuildPlan> plans = project_book_plans(ctx, book);
    const ShortfallMap shortfalls =
        project_shortfall_map(std::span(book.projects), [&](const domain::Project& p) {
            // The position in `plans` is found from the project's address. This needs one plan per
            // project in book order, and a callback argument that refers to the book's own
            // element; a copy would give a meaningless index.
            const domain::BuildPlan& plan = plans[static_cast<size_t>(&p - book.projects.data())];
            std::vector<BuildStep> steps;
            steps.reserve(plan.steps.size());
            for (const domain::PlanStep& s : plan.steps) steps.push_back({s.type_id, s.runs, s.planned_runs, s.make});
            return steps;
        });
    domain::UnplannedRuns out;
    for (const auto& [key, runs] : shortfalls) out.emplace(std::pair{static_cast<uint64_t>(key.project_id), key.type_id}, runs);
    return out;
}

// The hook is copied under the mutex but called after its release, so a hook may itself call
// set_project_refresh_pause_for_tests without deadlock.
void pause_for_tests() {
    std::function<void()> pause;
    {
        std::scoped_lock lock(g_pause_mu);
        pause = g_pause;
    }
    if (pause) pause();
}

}  // namespace

std::vector<std::string> refresh_project_progress() {
    auto first = load_project_book();
    if (!first) return {first.error().text};
    // all_of is also true for an empty list, so this return covers a book without projects and
    // makes front() below valid.
    if (std::ranges::all_of(first->projects, [](const domain::Project& p) { return p.archived; })) return {};
    auto db = core::pooled_db(core::db_path());
    if (!db) return {std::string(kDatabaseUnopenedText)};
    const std::string since = domain::earliest_project_created(first->projects, first->projects.front().created);

    // Optional on purpose: without a context the refresh still runs, counting one unit per run and
    // passing no unplanned runs.
    std::optional<ProjectContext> ctx;
    if (auto loaded = load_project_context()) ctx = std::move(*loaded);
    const std::vector<domain::JobRow> jobs = read_game_jobs(**db, since, ctx);
    const auto [broker_pct, tax_pct] = trader_fees(core::db_path());
    std::vector<SaleRow> sales = drop_sales_to_own_characters(read_sales(**db, since), own_character_ids());

    // Placed between the unlocked reads and the lock, so a test can change the book in that gap.
    pause_for_tests();
    auto lock = lock_project_book();
    if (!lock) return {lock.error().text};
    // The first copy may be out of date by now, and saving it would undo changes made in between.
    // `lock` must stay alive until the save below.
    auto book = load_project_book();
    if (!book) return {book.error().text};

    domain::UnplannedRuns unplanned;
    // Worked out from the reloaded book, so the project ids in its keys belong to the copy being
    // updated.
    if (ctx) unplanned = unplanned_runs(*ctx, *book);
    const std::string now = format_utc_datetime(page_now());
    int64_t changes = domain::project_progress_from_jobs(*book, jobs, unplanned, now);

    const std::set<int64_t> sold = domain::sell_target_type_ids(book->projects);
    sales = keep_sales_of_types(std::move(sales), std::unordered_set<int64_t>(sold.begin(), sold.end()));
    if (!sales.empty()) {
        // The share of the price left after both fees: with 1.5 and 3.5 percent it is 0.95, so a
        // unit sold at 1,000,000 counts as 950,000.
        const double keep = 1 - (broker_pct + tax_pct) / 100;
        std::vector<domain::SaleRow> priced;
        priced.reserve(sales.size());
        for (SaleRow& s : sales)
            priced.push_back({std::move(s.date), s.transaction_id, s.type_id, s.quantity, s.unit_price * keep});
        changes += domain::project_progress_from_sales(*book, priced);
    }
    // `changes` sums both passes, so a refresh that finds nothing new writes nothing.
    if (changes > 0)
        if (auto saved = save_project_book(*book); !saved) return {saved.error().text};
    return {};
}

void install_project_refresh() { set_industry_sync_follow_up([] { return refresh_project_progress(); }); }

void set_project_refresh_pause_for_tests(std::function<void()> pause) {
    std::scoped_lock lock(g_pause_mu);
    g_pause = std::move(pause);
}

}  // namespace vantrel::app
