/*
 * Turns one industry scan into the research section: a table of blueprint originals with their
 * next research step, and beside it the places and pilots for the work. The best researcher's
 * skills are found first, because their time cuts go into every row's estimate. Originals are then
 * filtered by the scan's ideas, sorted and merged when alike. The rows hold pointers to blueprints
 * inside the scan, so the scan must stay unchanged while the section is drawn.
 */
#include "app/industry/research_section.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/item_data.hpp"
#include "app/industry/make_ideas.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/star_routes.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/pilot_tests.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::app {

namespace {

// DISTINCT merges stations that agree in system and operation, but a system whose lab stations
// have different operations still gives several rows, which nearest_lab_systems thins out. A
// security of 0.45 is shown in game as 0.5, the start of high security space.
constexpr std::string_view kLabSql =
    "SELECT DISTINCT n.system_id, s.name, s.security, n.operation FROM npc_stations n JOIN systems s ON s.id = "
    "n.system_id WHERE n.lab = 1 AND s.security >= 0.45";

constexpr int32_t kTopMe = 10, kTopTe = 20;

bool fully_researched(const OwnedBlueprint& bp) { return bp.me >= kTopMe && bp.te >= kTopTe; }

// The owner is only a view, so its text must outlive the map. In render_research_section the keys
// look at the sorted list, which isn't changed after the map is filled.
struct GroupKey {
    std::string_view owner;
    int64_t type_id = 0;
    int32_t me = 0;
    int32_t te = 0;
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const {
        size_t h = std::hash<std::string_view>{}(k.owner);
        // Each part is mixed with the hash so far, so order counts: ME 10 with TE 0 and ME 0 with
        // TE 10 don't collide just because their numbers are the same.
        for (int64_t part : {k.type_id, int64_t{k.me}, int64_t{k.te}})
            h ^= std::hash<int64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

struct OriginalRow {
    ResearchBlueprint first;
    int64_t count = 0;
};

// The scan's researchers with only what their table row reads: their blueprint
// lists can be long and are not needed there.
struct Researchers {
    // Both lists run in step: index i is the same pilot in each. The best researcher is chosen by
    // an index into the rules, and that index then reads the name from the rows.
    std::vector<ScanPilot> rows;
    std::vector<domain::IndustryPilot> rules;
};

Researchers researchers_of(const IndustryScan& scan) {
    Researchers out;
    for (const ScanPilot& p : scan.pilots) {
        domain::IndustryPilot rule = rule_pilot(p);
        if (!domain::can_do_science(rule, scan.skill_index)) continue;
        out.rows.push_back(ScanPilot{.name = p.name,
                                     .character_id = p.character_id,
                                     .skills = p.skills,
                                     .running_other_jobs = p.running_other_jobs});
        out.rules.push_back(std::move(rule));
    }
    return out;
}

// The order of the tests decides the text. A type with no research times, or with both at 0, is
// ruled out first, then a finished blueprint. ME goes before TE: ME 8 / TE 20 gives "ME 8 → 10",
// and only ME 10 / TE 14 gives "TE 14 → 20". Times are in seconds, hence the division by 3600.
std::string next_step(const IndustryScan& scan, const OwnedBlueprint& bp, double me_cut, double te_cut) {
    const auto times = scan.research_times.find(bp.type_id);
    if (times == scan.research_times.end() || (times->second.first == 0 && times->second.second == 0))
        return R"(<span class="muted">can't be researched</span>)";
    if (fully_researched(bp)) return R"(<span class="badge good">ME 10 / TE 20</span>)";
    if (bp.me >= kTopMe) {
        const double t = domain::research_time(times->second.second, bp.te, kTopTe, 2, te_cut);
        return fmt::format(R"(<span class="badge">TE {} → 20</span> <span class="muted small">about {}</span>)", bp.te,
                           industry_duration_text(t / 3600));
    }
    const double t = domain::research_time(times->second.first, bp.me, kTopMe, 1, me_cut);
    return fmt::format(R"(<span class="badge warn">ME {} → 10</span> <span class="muted small">about {}</span>)", bp.me,
                       industry_duration_text(t / 3600));
}

std::string blueprint_label(const IndustryScan& scan, int64_t type_id) {
    if (auto it = scan.names.find(type_id); it != scan.names.end()) return it->second;
    return std::to_string(type_id);
}

}  // namespace

// Unfinished blueprints come first, then owners by name, then the higher ME, so ME 9 stands above
// ME 3. Type and TE aren't compared; the stable sort leaves such ties in scan order.
bool cmp_blueprints_research_first(const ResearchBlueprint& a, const ResearchBlueprint& b) {
    const bool a_done = fully_researched(*a.blueprint), b_done = fully_researched(*b.blueprint);
    if (a_done != b_done) return !a_done;
    if (a.owner != b.owner) return a.owner < b.owner;
    return a.blueprint->me > b.blueprint->me;
}

// An empty answer can mean that no lab is in reach, that the item data couldn't be opened or that
// the query failed; the caller can't tell which.
std::vector<LabSystemRow> nearest_lab_systems(int64_t home_system) {
    auto db = open_item_data();
    if (!db) return {};
    const JumpMap jumps = systems_within_jumps(home_system, kLabJumpLimit);
    if (jumps.empty()) return {};
    auto stmt = db->prepare(kLabSql);
    if (!stmt) return {};
    std::vector<LabSystemRow> rows;
    while (true) {
        auto more = stmt->step();
        // A failure midway drops the rows read so far, so that a partial list is never shown as
        // the nearest labs.
        if (!more) return {};
        if (!*more) break;
        const auto found = jumps.find(stmt->col_int(0));
        if (found == jumps.end()) continue;
        rows.push_back(LabSystemRow{stmt->col_text(1), stmt->col_double(2), found->second, stmt->col_text(3)});
    }
    // Sorting by jumps and then name puts the rows of one system side by side, which
    // std::ranges::unique needs, as it only compares neighbours.
    std::ranges::stable_sort(rows, [](const LabSystemRow& a, const LabSystemRow& b) {
        if (a.jumps != b.jumps) return a.jumps < b.jumps;
        return a.name < b.name;
    });
    // One row per system: a system's stations sort next to each other.
    const auto [first, last] = std::ranges::unique(rows, {}, &LabSystemRow::name);
    rows.erase(first, last);
    // Cut only after the duplicates are gone, or several stations of one near system would use up
    // the places of others.
    if (rows.size() > kLabSystemsShown) rows.resize(kLabSystemsShown);
    return rows;
}

std::string render_research_places(const IndustryScan& scan) {
    std::string out = render_research_structures(scan.research_structures);
    render_lab_system_rows(out, nearest_lab_systems(scan.home_system));
    return out;
}

std::string render_research_section(const IndustryScan& scan) {
    const Researchers researchers = researchers_of(scan);
    // With no pilot able to do science this is empty, both cuts stay 0 and the times are those of
    // an untrained researcher.
    const std::optional<size_t> best = domain::best_researcher(researchers.rules, scan.skill_index);
    double me_cut = 0, te_cut = 0;
    if (best) {
        const auto& skills = researchers.rules[*best].skills;
        me_cut = domain::research_speed_bonus(domain::ResearchKind::MaterialEfficiency, skills, scan.skill_index);
        te_cut = domain::research_speed_bonus(domain::ResearchKind::TimeEfficiency, skills, scan.skill_index);
    }

    std::unordered_set<int64_t> idea_blueprints;
    for (const MakeIdea& idea : scan.ideas) idea_blueprints.insert(idea.bp_id);
    std::vector<ResearchBlueprint> shown;
    size_t originals = 0;
    for (const ScanPilot& p : scan.pilots)
        for (const OwnedBlueprint& bp : p.blueprints) {
            if (bp.runs != -1) continue;
            // Counted before the idea filter, so it is never below the number shown and the
            // subtraction further down can't wrap: 12 originals with 9 shown leaves 3 hidden.
            ++originals;
            if (idea_blueprints.contains(bp.type_id)) shown.push_back({p.name, &bp});
        }
    std::ranges::stable_sort(shown, cmp_blueprints_research_first);

    std::vector<OriginalRow> rows;
    std::unordered_map<GroupKey, size_t, GroupKeyHash> row_of;
    row_of.reserve(shown.size());
    for (const ResearchBlueprint& r : shown) {
        // The map stores each group's index in the row list. The index offered is the one the next
        // row will get, so a fresh key must be followed at once by its push. Three alike originals
        // make one row with count 3, shown as "× 3". The map is needed because the sort doesn't
        // always bring alike originals together.
        const auto [it, fresh] =
            row_of.try_emplace(GroupKey{r.owner, r.blueprint->type_id, r.blueprint->me, r.blueprint->te}, rows.size());
        if (fresh) rows.push_back({r, 0});
        ++rows[it->second].count;
    }

    std::string body;
    for (const OriginalRow& row : rows) {
        const OwnedBlueprint& bp = *row.first.blueprint;
        std::string label = html_escape(blueprint_label(scan, bp.type_id));
        if (row.count >= 2) label += fmt::format(R"( <span class="muted">× {}</span>)", row.count);
        fmt::format_to(std::back_inserter(body),
                       R"(<tr{}><td>{}</td><td>{}</td><td class="num">{}</td><td class="num">{}</td><td>{}</td></tr>)",
                       fully_researched(bp) ? R"( class="dim")" : "", label, html_escape(row.first.owner), bp.me,
                       bp.te, next_step(scan, bp, me_cut, te_cut));
    }
    // Covers both owning no originals at all and owning only ones that no idea uses.
    if (rows.empty()) body = fmt::format(R"(<tr><td colspan="5" class="muted">{}</td></tr>)", kNoProfitableOriginalsText);

    const std::string researcher =
        best ? html_escape(researchers.rows[*best].name) : std::string(kUntrainedResearcherText);
    const size_t hidden = originals - shown.size();
    const std::string hiding =
        hidden == 1   ? std::string(" Hiding 1 original whose product doesn't sell at a profit.")
        : hidden > 1 ? fmt::format(" Hiding {} originals whose products don't sell at a profit.", hidden)
                     : std::string();

    std::string out =
        R"(<div class="grid"><section class="panel"><header><h2>Your blueprint originals</h2>)"
        R"(<span class="sub">ME first: it saves materials on every run</span></header><div class="scroll">)"
        R"(<table class="sortable"><thead><tr><th>Blueprint</th><th>Owner</th><th class="num">ME</th>)"
        R"(<th class="num">TE</th><th>Next</th></tr></thead><tbody>)";
    out += body;
    fmt::format_to(std::back_inserter(out),
                   R"(</tbody></table></div><p class="muted small body">Times are estimates for {} (Metallurgy cuts )"
                   R"(ME time, Research cuts TE time), before any structure bonus. A bought BPO arrives at ME 0: )"
                   R"(research it before the Ideas tab's ME 10 numbers hold.{}</p></section>)",
                   researcher, hiding);
    out += R"(<section class="panel"><header><h2>Where to research</h2></header><div class="body"><dl class="kv">)";
    out += render_research_places(scan);
    out += R"(</dl><h3>Researchers</h3></div><div class="scroll"><table><thead><tr><th>Pilot</th><th class="num">Science</th>)"
           R"(<th class="num">Research</th><th class="num">Metallurgy</th><th class="num">Lab Op</th>)"
           R"(<th class="num">Busy / slots</th></tr></thead><tbody>)";
    out += render_researcher_rows(researchers.rows, scan.skill_index);
    out += "</tbody></table></div></section></div>";
    return out;
}

}  // namespace vantrel::app
