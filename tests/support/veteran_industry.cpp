/*
 * Generates a whole industry data set from two tables and renders page parts from it. items() says
 * what exists and how it is built, plans() says which projects want it; industry_book() expands
 * the plans into projects and jobs, while industry_scan() and tables() turn the items into names,
 * blueprints and recipes. industry_context() joins the scan and the tables, and the three render
 * functions pass it with a book to the app's HTML builders. Everything is derived from indexes and
 * a fixed clock, so no step depends on the time of day or on chance. The scan and the tables are
 * built once per process and shared as const; the book is built anew on each call.
 */
#include "tests/support/veteran_industry.hpp"

#include "app/industry/blueprints_panel.hpp"
#include "app/industry/jobs_tab.hpp"
#include "app/industry/projects_tab.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "tests/support/make_idea_fixture.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/veteran_world.hpp"

#include <fmt/format.h>

#include <array>
#include <span>
#include <vector>

namespace vantrel::test::veteran {

namespace {

// A fixed clock, so the building jobs' "ends in" reads the same on every run.
constexpr double kNow = 1'790'000'000;

// These ids tie the scan to the jobs: a job's pilot is one of them, kPilotId or 0, and builder()
// gives the scan's pilots the same ids.
constexpr int64_t kOskarId = 90000003, kTomaId = 90000002, kAnaId = 90000004;
constexpr std::string_view kOskar = "Oskar Thrane-Valdemarsson Kuvakei Ito";   // 37 characters too

// Her corporation's structures: the first is the Industry home.
constexpr std::array<int64_t, 4> kStructureIds = {1'035'466'617'946, 1'035'466'617'947, 1'035'466'617'948,
                                                  1'035'466'617'949};
constexpr int64_t kJita = 60003760;

// The ask prices in projects_tab() split on the type id: the four minerals here lie below 100 and
// the other items above it, so a new item's id also decides its price.
constexpr int64_t kTritanium = 34, kPyerite = 35, kMexallon = 36, kIsogen = 37;
constexpr int64_t kScreening = 45590, kReactor = 45626, kSheets = 30002, kRam = 11476, kNanotransistors = 16681;
constexpr int64_t kLse = 3841, kBcs = 22291, kDni = 33153, kEmitter = 24547, kPlates = 21017, kHml = 2410;
constexpr int64_t kFury = 2629, kCloak = 11577, kTractor = 33475, kDepot = 33474, kMse = 3831, kAntimatter = 230;
constexpr int64_t kMerlin = 603;

// One row feeds both the recipe tables and the scan's names and blueprints. The text fields are
// views, so they have to point at string literals or other storage that lives as long as the
// static table.
struct Item {
    int64_t type_id = 0;
    int64_t blueprint = 0;   // 0: bought, never built
    std::string_view name, group, category;
    // Units that one run yields, with the materials below counted for one run: a run of kRam takes
    // 50 Tritanium and 20 Mexallon and gives 100 units.
    int64_t per_run = 1;
    std::vector<domain::MaterialLine> materials = {};
};

// An item used as a material or built by a job needs a row of its own here, or it has no entry in
// the tables and no name in the scan. The order of the rows doesn't matter to the lookups, which
// go by type id.
const std::vector<Item>& items() {
    static const std::vector<Item> all = {
        {kTritanium, 0, "Tritanium", "Mineral", "Material"},
        {kPyerite, 0, "Pyerite", "Mineral", "Material"},
        {kMexallon, 0, "Mexallon", "Mineral", "Material"},
        {kIsogen, 0, "Isogen", "Mineral", "Material"},
        {kNanotransistors, 0, "Nanotransistors", "Intermediate Materials", "Material"},
        {kSheets, 30003, "Fullerene Intercalated Sheets", "Hybrid Tech Components", "Commodity", 1,
         {{kTritanium, 2'000}, {kPyerite, 500}}},
        {kRam, 11475, "R.A.M.- Starship Tech", "Tool", "Commodity", 100, {{kTritanium, 50}, {kMexallon, 20}}},
        {kScreening, 45591, "Tengu Defensive - Supplemental Screening", "Defensive Subsystem", "Subsystem", 1,
         {{kSheets, 6}, {kRam, 1}, {kNanotransistors, 4}}},
        {kReactor, 45627, "Tengu Core - Augmented Graviton Reactor", "Core Subsystem", "Subsystem", 1,
         {{kSheets, 6}, {kRam, 1}, {kNanotransistors, 5}}},
        {kLse, 3842, "Large Shield Extender II", "Shield Extender", "Module", 1,
         {{kRam, 1}, {kTritanium, 1'200}, {kNanotransistors, 2}}},
        {kBcs, 22292, "Ballistic Control System II", "Ballistic Control system", "Module", 1,
         {{kRam, 1}, {kTritanium, 900}, {kIsogen, 120}}},
        {kDni, 33154, "Drake Navy Issue", "Combat Battlecruiser", "Ship", 1,
         {{kTritanium, 1'500'000}, {kPyerite, 400'000}, {kMexallon, 100'000}, {kIsogen, 25'000}}},
        {kEmitter, 24548, "Capital Shield Emitter", "Capital Construction Components", "Commodity", 1,
         {{kTritanium, 220'000}, {kPyerite, 60'000}}},
        {kPlates, 21018, "Capital Armor Plates", "Capital Construction Components", "Commodity", 1,
         {{kTritanium, 250'000}, {kMexallon, 30'000}}},
        {kHml, 2411, "Heavy Missile Launcher II", "Missile Launcher Heavy", "Module", 1,
         {{kRam, 1}, {kTritanium, 3'000}, {kIsogen, 400}}},
        {kFury, 2630, "Scourge Fury Heavy Missile", "Advanced Heavy Missile", "Charge", 5'000,
         {{kRam, 1}, {kTritanium, 20'000}, {kNanotransistors, 1}}},
        {kCloak, 11578, "Covert Ops Cloaking Device II", "Cloaking Device", "Module", 1,
         {{kRam, 2}, {kTritanium, 6'000}, {kNanotransistors, 6}}},
        {kTractor, 33476, "Mobile Tractor Unit", "Mobile Tractor Unit", "Deployable", 1,
         {{kTritanium, 60'000}, {kPyerite, 12'000}}},
        {kDepot, 33477, "Mobile Depot", "Mobile Depot", "Deployable", 1, {{kTritanium, 30'000}, {kPyerite, 9'000}}},
        {kMse, 3832, "Medium Shield Extender II", "Shield Extender", "Module", 1,
         {{kRam, 1}, {kTritanium, 500}, {kNanotransistors, 1}}},
        {kAntimatter, 231, "Antimatter Charge M", "Hybrid Charge", "Charge", 100, {{kTritanium, 400}, {kIsogen, 10}}},
        {kMerlin, 950, "Merlin", "Frigate", "Ship", 1, {{kTritanium, 30'000}, {kPyerite, 7'000}, {kMexallon, 2'000}}},
    };
    return all;
}

// What each project is to deliver and the items its jobs build, in turn.
struct ProjectPlan {
    std::string_view name;
    std::vector<domain::Target> targets;
    // Taken in rotation by industry_book(), which divides by the list's size, so it must not be
    // empty when jobs is above 0. A repeated id makes that item come up more often.
    std::vector<int64_t> job_items;
    // How many jobs to generate. It also decides which states appear: job_at() gives "sold" only
    // at place 6, so a project of six jobs (places 0 to 5) has none.
    int jobs = 0;
};

// The order is part of the data: a plan's index becomes the project's id less one, and it shifts
// the pilots, dates and build place of its jobs. The plan with kBusiestProjectJobs has to stay
// first, because kBusiestProject is 1 and job_at() treats project 0 differently.
const std::vector<ProjectPlan>& plans() {
    using domain::Purpose;
    static const std::vector<ProjectPlan> all = {
        {"Tengu Defensive - Supplemental Screening restock for the home system",
         {{kScreening, 40, Purpose::keep}}, {kScreening, kScreening, kSheets, kScreening, kRam}, kBusiestProjectJobs},
        {"Large Shield Extender II and Ballistic Control System II for doctrine",
         {{kLse, 300, Purpose::keep}, {kBcs, 200, Purpose::keep}}, {kLse, kBcs, kRam}, 7},
        {"Drake Navy Issue fleet replacements for the Friday roaming gang", {{kDni, 12, Purpose::keep}}, {kDni}, 7},
        {"Capital Shield Emitter and Armor Plates for the Perimeter keepstar",
         {{kEmitter, 60, Purpose::keep}, {kPlates, 60, Purpose::keep}}, {kEmitter, kPlates}, 7},
        {"Heavy Missile Launcher II batch to sell in Jita IV - Moon 4 over winter",
         {{kHml, 150, Purpose::sell}}, {kHml, kRam}, 7},
        {"Scourge Fury Heavy Missile stock for the Tesserine salvage escort wing",
         {{kFury, 200'000, Purpose::keep}}, {kFury}, 7},
        {"Tengu Core - Augmented Graviton Reactor spares, second home system",
         {{kReactor, 15, Purpose::keep}}, {kReactor, kSheets}, 7},
        {"Nanotransistors and Fullerene Intercalated Sheets for the T2 line",
         {{kSheets, 2'000, Purpose::keep}}, {kSheets}, 6},
        {"Covert Ops Cloaking Device II for the new scouts of the corporation",
         {{kCloak, 25, Purpose::keep}}, {kCloak, kRam}, 6},
        {"Mobile Tractor Unit and Mobile Depot pairs for the salvage team's wrecks",
         {{kTractor, 20, Purpose::sell}, {kDepot, 20, Purpose::sell}}, {kTractor, kDepot}, 6},
        {"Antimatter Charge M for the home defence fleet's blasters",
         {{kAntimatter, 500'000, Purpose::keep}}, {kAntimatter}, 6},
        {"Merlin Blueprint research copies for the new pilots' school",
         {{kMerlin, 30, Purpose::sell}}, {kMerlin}, 6},
    };
    return all;
}

// The jobs' pilots in turn, "nobody yet" among them: the longest name most often.
constexpr std::array<int64_t, 6> kJobPilots = {kPilotId, kOskarId, kPilotId, 0, kTomaId, kPilotId};

// A job's state by its place in its project: the first few linked to the
// game's running and finished jobs, a few selling and sold, the rest planned.
domain::Job job_at(uint64_t id, int project, int k, int64_t type_id, int64_t per_run) {
    // Adding the project's index to k starts each project at another pilot: in project 0 the job
    // at place 3 has nobody, in project 1 the one at place 2. Days run from 1 to 27, so the date
    // is valid in every month; project 0, place 34 gives 2026-01-08.
    domain::Job j{.id = id, .type_id = type_id, .runs = type_id == kScreening || type_id == kReactor ? 2 : 10,
                  .pilot = kJobPilots[static_cast<size_t>(k + project) % kJobPilots.size()], .per_run = per_run,
                  .created = fmt::format("2026-{:02}-{:02}", 1 + project % 9, 1 + k % 27)};
    // The length of the cycle of states. With 35 jobs project 0 goes through it more than four
    // times, while the others, at six or seven jobs, never finish a first one. The k < every tests
    // below therefore matter only for project 0.
    const int every = project == 0 ? 8 : 7;
    switch (k % every) {
    // The one state repeated in each cycle: project 0 has building jobs at places 1, 9, 17, 25 and
    // 33, the other projects one each.
    case 1:
        j.status = domain::ProjectStatus::building;
        // Job ids are unique over the whole book, so adding them to one base gives every linked
        // job its own game id, running and finished ones alike.
        j.esi_job = static_cast<int64_t>(600'000'000 + id);
        // A job running in the game has somebody running it, so the "nobody" of the rotation is
        // replaced. This happens at places 9 and 33 of project 0.
        j.pilot = j.pilot == 0 ? kPilotId : j.pilot;
        // Spreads the end times by place: 18 hours after kNow at place 1, 122 hours at place 9 and
        // 434 hours at place 33.
        j.end = esi_time(kNow + 3'600.0 * (5 + 13 * k));
        j.game = "active";
        j.fee = 1'250'000;
        j.material_cost = 48'000'000;
        break;
    case 2:
        // Only the first cycle has a finished job; later ones, at places 10, 18, 26 and 34 of
        // project 0, are still buying and get no game job.
        j.status = k < every ? domain::ProjectStatus::done : domain::ProjectStatus::buying;
        if (j.status == domain::ProjectStatus::done) {
            j.esi_job = static_cast<int64_t>(600'000'000 + id);
            j.pilot = kPilotId;
            j.game = "ready";
        }
        break;
    case 4:
        // Place 4 is selling with 3 units sold. Places 12, 20 and 28 of project 0 are planned, and
        // a planned job must not show sales, hence the 0.
        j.status = k < every ? domain::ProjectStatus::selling : domain::ProjectStatus::planned;
        j.sold = j.status == domain::ProjectStatus::selling ? 3 : 0;
        break;
    case 6:
        if (k < every) {
            j.status = domain::ProjectStatus::sold;
            // Sold out means every unit the job makes, so the count is asked of the domain code.
            // It reads the job as filled in so far, which is why runs and per_run are set before
            // the switch.
            j.sold = domain::project_job_units(j);
            j.revenue = 310'000'000;
        }
        break;
    default:
        break;
    }
    return j;
}

// Static because each context shares this one copy; the const pointer keeps a test from changing
// the tables under the next one.
std::shared_ptr<const app::ProjectStaticTables> tables() {
    static const auto built = [] {
        auto t = std::make_shared<app::ProjectStaticTables>();
        for (const Item& item : items()) {
            t->types[item.type_id] = {.name = std::string(item.name),
                                      .group_name = std::string(item.group),
                                      .category_name = std::string(item.category),
                                      .market = true};
            // Bought items stop here: they have a type entry for their name and group but no
            // recipe, so nothing can plan a job for them.
            if (!item.blueprint) continue;
            t->by_product[item.type_id] = {.bp_id = item.blueprint,
                                           .product_id = item.type_id,
                                           .product_qty = item.per_run,
                                           .time = 3'600,
                                           .materials = item.materials};
            // The same recipe as in by_product, in the shape the planner takes. Both come from the
            // one row, so they can't drift apart.
            t->plan_blueprints[item.type_id] = {item.materials, item.per_run};
        }
        // The reverse lookup is derived from by_product, so it has to come after the loop has
        // filled it.
        t->product_by_blueprint = app::product_by_blueprint(t->by_product);
        return std::shared_ptr<const app::ProjectStaticTables>(t);
    }();
    return built;
}

// Falls back to 1 for an id without a row, so a mistyped job item shows up as a job of single
// units and not as an error.
int64_t per_run_of(int64_t type_id) {
    for (const Item& item : items())
        if (item.type_id == type_id) return item.per_run;
    return 1;
}

// All pilots get the same skills, so the number of running jobs is what tells their free slots
// apart. Mass Production (3387) and Advanced Mass Production (24625) at level 5 give 1 + 5 + 5 =
// 11 manufacturing slots: 8 running leaves 3 free, 11 leaves none.
app::ScanPilot builder(std::string_view name, int64_t id, int32_t running) {
    app::ScanPilot p;
    p.name = std::string(name);
    p.character_id = id;
    p.skills = {{3380, 5}, {3387, 5}, {24625, 5}, {3402, 5}, {3403, 4}, {3409, 4}, {3406, 5}, {24624, 4}};
    p.running_mfg_jobs = running;
    p.running_other_jobs = 1;
    return p;
}

}  // namespace

// Returns a new book by value, so a test may change its copy and pass it to the projects_tab()
// overload that takes a book.
domain::Book industry_book() {
    domain::Book book;
    uint64_t job_id = 0;
    const auto& all = plans();
    for (size_t i = 0; i < all.size(); ++i) {
        const ProjectPlan& plan = all[i];
        // Ids start at 1, and every fourth project (ids 4, 8 and 12) names the third structure as
        // its build place; the others leave it at 0.
        domain::Project p{.id = i + 1,
                          .name = std::string(plan.name),
                          .created = fmt::format("2026-{:02}-{:02}", 1 + i % 9, 3 + i),
                          .build_at = i % 4 == 3 ? kStructureIds[2] : 0,
                          .targets = plan.targets};
        for (int k = 0; k < plan.jobs; ++k) {
            const int64_t type_id = plan.job_items[static_cast<size_t>(k) % plan.job_items.size()];
            // job_id runs on across projects and isn't reset: the first project holds jobs 1 to 35
            // and the second 36 to 42. The linked game job ids rely on that.
            p.jobs.push_back(job_at(++job_id, static_cast<int>(i), k, type_id, per_run_of(type_id)));
        }
        p.costs = {{.label = "Blueprint copies from the Tesserine research annex", .isk = 42'500'000},
                   {.label = "Courier from Jita IV - Moon 4 to the home system", .isk = 18'000'000}};
        book.projects.push_back(std::move(p));
    }
    book.next_id = all.size() + 1;
    return book;
}

std::shared_ptr<const app::IndustryScan> industry_scan() {
    static const auto built = [] {
        auto scan = std::make_shared<app::IndustryScan>();
        scan->sell_hub = domain::kTradeHubs[0];
        // Has to be the first structure, the one whose holdings home_stock repeats below.
        scan->build_station = kStructureIds[0];
        scan->materials_hub = kJita;
        scan->home_system = 30000144;
        scan->scanned_at = kNow;
        scan->skill_index = {{"Industry", 3380},     {"Mass Production", 3387},       {"Advanced Mass Production", 24625},
                             {"Science", 3402},      {"Research", 3403},             {"Metallurgy", 3409},
                             {"Laboratory Operation", 3406}, {"Advanced Laboratory Operation", 24624}};
        // Pairs ids and names by position, so kStructures needs at least as many entries as
        // kStructureIds, in the same order.
        for (size_t i = 0; i < kStructureIds.size(); ++i) scan->names[kStructureIds[i]] = std::string(kStructures[i]);
        scan->names[kJita] = "Jita IV - Moon 4 - Caldari Navy Assembly Plant";
        for (const Item& item : items()) {
            scan->names[item.type_id] = std::string(item.name);
            // Places, items and blueprints share one map of names, so their ids must not overlap.
            if (item.blueprint) scan->names[item.blueprint] = std::string(item.name) + " Blueprint";
        }
        // Ten of her eleven slots run: "(1 free)".
        app::ScanPilot ilsa = builder(kPilot, kPilotId, 10);
        app::ScanPilot oskar = builder(kOskar, kOskarId, 8);
        app::ScanPilot toma = builder("Toma Reddick", kTomaId, 1);
        app::ScanPilot ana = builder("Ana Pilot", kAnaId, 11);
        for (const Item& item : items()) {
            if (!item.blueprint) continue;
            // Runs of -1 mark an original, which can be used without limit. She owns one for every
            // item that can be built, so no job in the book lacks a blueprint.
            ilsa.blueprints.push_back({.type_id = item.blueprint, .owner = ilsa.name, .runs = -1, .me = 10, .te = 20});
            // Gives him limited copies of just a few: the ids divisible by 3 are the Drake Navy
            // Issue, the cloaking device, the Mobile Depot, the Medium Shield Extender and the
            // Merlin.
            if (item.type_id % 3 == 0)
                oskar.blueprints.push_back({.type_id = item.blueprint, .owner = oskar.name, .runs = 40, .me = 8, .te = 16});
        }
        // The pilots are copied into the scan here, so blueprints added to the local variables
        // after this line would be lost.
        scan->pilots = {ilsa, oskar, toma, ana};
        const std::vector<std::string> builders = {std::string(kPilot), std::string(kOskar)};
        // The blueprint ids are written out and must match the rows in items(); research_times
        // below is keyed by the same three.
        scan->ideas = {sample_make_idea(kScreening, 45591, "Tengu Defensive - Supplemental Screening", 46e6, builders),
                       sample_make_idea(kDni, 33154, "Drake Navy Issue", 31e6, builders),
                       sample_make_idea(kLse, 3842, "Large Shield Extender II", 12e6, builders)};
        scan->research_times = {{45591, {94'500, 94'500}}, {33154, {120'000, 120'000}}, {3842, {8'400, 8'400}}};
        scan->research_structures = {{kStructureIds[0], std::string(kStructures[0])},
                                     {kStructureIds[1], std::string(kStructures[1])}};
        // Both amounts equal what the first structure holds in assets below; change them together.
        scan->home_stock = {{kTritanium, 4'000'000}, {kNanotransistors, 900}};
        scan->assets = {{kStructureIds[0], {{kTritanium, 4'000'000}, {kPyerite, 900'000}, {kNanotransistors, 900}}},
                        {kStructureIds[1], {{kMexallon, 250'000}, {kIsogen, 60'000}}},
                        {kStructureIds[2], {{kTritanium, 1'200'000}}},
                        {kStructureIds[3], {{kRam, 400}, {kSheets, 120}}},
                        {kJita, {{kPyerite, 40'000}}}};
        return std::shared_ptr<const app::IndustryScan>(scan);
    }();
    return built;
}

app::ProjectContext industry_context() {
    app::ProjectContext ctx{.scan = industry_scan(), .pilots = {}, .tables = tables()};
    // The pilots are worked out from the scan, so the scan must already be in the context.
    ctx.pilots = app::context_pilots(*ctx.scan);
    ctx.settings.make_rule = domain::MakeRule::All;
    return ctx;
}

std::string projects_tab(uint64_t p) { return projects_tab(industry_book(), p); }

std::string projects_tab(const domain::Book& book, uint64_t p) {
    const app::ProjectTabSources sources{
        .buy_hub = kJita,
        .market_hub = {.name = "Jita", .station_id = kJita},
        .ask =
            [](int64_t, std::span<const int64_t> types) {
                // The hub id is ignored, so a price is the same everywhere. Minerals cost 5.5;
                // anything else costs 2,400,000 plus its id, which keeps prices distinct: type
                // 11476 costs 2,411,476.
                domain::PriceMap prices;
                for (int64_t t : types) prices[t] = t < 100 ? 5.5 : 2'400'000.0 + static_cast<double>(t);
                return prices;
            },
        .now = kNow};
    return app::projects_tab_html(book, industry_context(), static_cast<int64_t>(p), sources);
}

std::string blueprints_panel() {
    const domain::Book book = industry_book();
    return app::blueprints_panel_html(book.projects, industry_context());
}

std::string jobs_tab() {
    const domain::Book book = industry_book();
    // Passes the clock the jobs' end times were counted from, so the first project's job at place
    // 1 has 18 hours left on every run.
    return app::jobs_tab_html(book.projects, industry_context(), kNow);
}

}  // namespace vantrel::test::veteran
