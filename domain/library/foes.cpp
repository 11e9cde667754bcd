/*
 * Turns the waves of a wiki enemy table into one enemy list with its damage shares, weaknesses,
 * EWAR and leading faction. build_enemy_list walks the rows once: a name becomes keys, the keys
 * become groups of NPCs, and one Tally shared by all waves adds the groups up by weight. The
 * summaries wait until the last row, because too many unknown names drop the whole list. Groups
 * hold pointers into the NPC map, which must not change during the call.
 */
#include "domain/library/foes.hpp"

#include "base/ascii.hpp"
#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "domain/library/factions.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>
#include <utility>

namespace vantrel::domain::library {

namespace {

// Gates, containers, structures, wrecks and the like, and names of nothing but
// punctuation: objects on the page rather than enemies, so CCP not knowing
// them says nothing about the list.
const Pattern kObjectName{
    R"((?i)gate\b|container|storage|\bcan\b|warehouse|structure|bunker|habitat|depot|power array|control tower|beacon|\bwall\b|asteroid|wreck|quarters|station$|facility|barracks|silo|to the |^\W*$)"};
// Gun emplacements and structures shoot but are no target worth choosing
// ammunition for.
const Pattern kSentry{"(?i)sentry|structure|battery|tower"};
const Pattern kNumber{R"(\d+)"};

// A damage type below a tenth of the total is not listed.
constexpr double kShownDealsShare = 0.1;
// A type counts as a weakness when its hit points are at most 12 % above the lowest.
constexpr double kWeakToReach = 1.12;
// The leading faction needs this part of the weight of all rows whose faction was recognised.
constexpr double kFactionShare = 0.6;

using Group = std::vector<const NpcFact*>;

double total_of(const DamageProfile& p) { return std::accumulate(p.begin(), p.end(), 0.0); }

bool deals_damage(const NpcFact& npc) { return total_of(npc.deals) > 0; }

// A name made up of nothing but blanks and question marks gives an empty view.
std::string_view strip_blanks_and_questions(std::string_view name) {
    const size_t first = name.find_first_not_of(" ?");
    if (first == std::string_view::npos) return {};
    return name.substr(first, name.find_last_not_of(" ?") - first + 1);
}

// The mean of the numbers in the count ("2-3" is 2.5), or 1 without any.
double count_of(std::string_view count) {
    double sum = 0;
    size_t numbers = 0;
    kNumber.for_each_match(count, [&](const Match& m) {
        if (std::optional<double> n = parse_decimal_f64(m.text())) {
            sum += *n;
            ++numbers;
        }
    });
    // A count without digits still stands for one enemy, so its row keeps a weight.
    return numbers ? sum / static_cast<double>(numbers) : 1.0;
}

// One group per key that names CCP NPCs still in the facts.
std::vector<Group> groups_of(const std::vector<std::string>& keys, const NameIndex& index, const NpcsById& npcs) {
    std::vector<Group> out;
    for (const std::string& key : keys) {
        auto ids = index.npc_names.find(key);
        if (ids == index.npc_names.end()) continue;
        Group group;
        // Ids missing from the facts are skipped, and a key left without any NPC gives no group.
        // Callers can therefore rely on group.front().
        for (int64_t id : ids->second)
            if (auto npc = npcs.find(id); npc != npcs.end()) group.push_back(&npc->second);
        if (!group.empty()) out.push_back(std::move(group));
    }
    return out;
}

std::string display_name(const std::string& key, const NameIndex& index, const NpcsById& npcs) {
    // The ids are ascending, so the front one is the lowest and the shown spelling is the same on
    // each rebuild. Without that NPC the name is looked for among the other types.
    if (auto ids = index.npc_names.find(key); ids != index.npc_names.end() && !ids->second.empty())
        if (auto npc = npcs.find(ids->second.front()); npc != npcs.end()) return npc->second.name;
    if (auto other = index.other_names.find(key); other != index.other_names.end()) return other->second;
    return {};
}

// «Gistii Hijacker» and «Gistii Outlaw» give «Gistii Hijacker / Outlaw»: the
// leading words all names share are written once.
std::string name_label(const std::vector<std::string>& keys, const NameIndex& index, const NpcsById& npcs) {
    std::vector<std::string> names;
    for (const std::string& key : keys) {
        std::string name = display_name(key, index, npcs);
        // Different keys can lead to the same displayed name, which is then written once, at its
        // first place.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    // The pieces are views into names, so names must not change from here on.
    std::vector<std::vector<std::string_view>> words;
    for (const std::string& name : names) words.push_back(split_text(name, " "));

    size_t common = 0;
    if (words.size() >= 2) {
        const auto shares_next = [&](size_t c) {
            return std::all_of(words.begin(), words.end(), [&](const auto& w) {
                // Requiring a further word leaves each name at least one of its own: "Gistii" and
                // "Gistii Outlaw" share nothing and give "Gistii / Gistii Outlaw". The size test
                // also has to come before w[c] is read.
                return w.size() > c + 1 && w[c] == words.front()[c];
            });
        };
        while (shares_next(common)) ++common;
    }
    std::string label = names.empty() ? std::string{} : names.front();
    for (size_t i = 1; i < names.size(); ++i)
        label += " / " + join_texts(std::span(words[i]).subspan(common), " ");
    return label;
}

// A wave without a title gets the default one, and "Stucture" in a title becomes "Structure".
std::string wave_title(std::string_view title) {
    if (title.empty()) return std::string(kFirstWaveTitle);
    return replace_text(title, "Stuct", "Struct");
}

// Running sums over all waves of one list. Unknown rows are a part of the counted ones, while
// left_out also takes in the objects that are not counted.
struct Tally {
    int64_t counted = 0;
    int64_t unknown = 0;
    int64_t left_out = 0;
    DamageProfile deals{};
    DamageProfile takes{};
    // The views point at the faction names in the constant keyword table, so they outlive the
    // temporary text that was searched.
    std::vector<std::pair<std::string_view, double>> factions;   // in the order first seen
    std::set<std::string> ewar;

    void add_faction(std::string_view faction, double weight) {
        auto it = std::find_if(factions.begin(), factions.end(), [&](const auto& f) { return f.first == faction; });
        if (it == factions.end()) factions.emplace_back(faction, weight);
        else it->second += weight;
    }

    // Every group of the row stands for an equal part of its count.
    void add_group(const Group& group, double weight, EnemyLine& line) {
        for (const NpcFact* npc : group) {
            line.ewar.insert(line.ewar.end(), npc->ewar.begin(), npc->ewar.end());
            // One NPC that deals damage or has EWAR is enough to mark the line, and later groups
            // cannot clear the mark.
            line.threat = line.threat || deals_damage(*npc) || !npc->ewar.empty();
        }
        // The faction is read from the first NPC alone, the one with the lowest id. Its group name
        // is searched too, since the keyword may stand there and not in its own name.
        const NpcFact& first = *group.front();
        const std::string_view faction = faction_named_in(unicode_lower(first.group_name + " " + first.name));
        if (!faction.empty()) add_faction(faction, weight);

        const double m = static_cast<double>(group.size());
        for (size_t d = 0; d < kDamageTypeCount; ++d) {
            double sum = 0;
            for (const NpcFact* npc : group) sum += npc->deals[d];
            // NPCs sharing a name are alternatives, so their mean counts, not their sum: with
            // weight 2 and two NPCs dealing 10 and 30, this adds 2 * 40 / 2 = 40.
            deals[d] += weight * sum / m;
        }
        Group targets;
        for (const NpcFact* npc : group)
            if (deals_damage(*npc) && !kSentry.found_in(npc->group_name + npc->name)) targets.push_back(npc);
        // The damage dealt is already added at this point, so a sentry counts towards the dealt
        // shares but not towards the weakness.
        if (targets.empty()) return;
        const double t = static_cast<double>(targets.size());
        for (size_t d = 0; d < kDamageTypeCount; ++d) {
            double sum = 0;
            for (const NpcFact* npc : targets) sum += npc->takes[d];
            takes[d] += weight * sum / t;
        }
    }
};

std::vector<DamageShare> deal_shares(const DamageProfile& deals) {
    std::vector<DamageShare> out;
    const double total = total_of(deals);
    // Stops the division by zero for a list that deals no damage; written this way, the test
    // catches NaN as well.
    if (!(total > 0)) return out;
    // The limit applies to the exact share, so 9.6 % is dropped although it would round to 10.
    // Each percentage is rounded by itself, and together they need not make 100.
    for (size_t d = 0; d < kDamageTypeCount; ++d)
        if (deals[d] / total >= kShownDealsShare)
            out.push_back({std::string(kDamageTypeNames[d]), std::llround(deals[d] * 100 / total)});
    // Equal percentages keep the fixed order of the damage types.
    std::stable_sort(out.begin(), out.end(), [](const DamageShare& a, const DamageShare& b) { return a.percent > b.percent; });
    return out;
}

std::vector<std::string> weaknesses(const DamageProfile& takes) {
    const double low = *std::min_element(takes.begin(), takes.end());
    // The lowest is 0 when no row offered a target, and then there is no weakness to name.
    if (!(low > 0)) return {};
    std::vector<size_t> types;
    // With 1000, 1100, 1500 and 2000 the limit is 1120, so the first two types are kept.
    for (size_t d = 0; d < kDamageTypeCount; ++d)
        if (takes[d] <= low * kWeakToReach) types.push_back(d);
    // When all four lie that close together, no type stands out and one general wording replaces
    // the list.
    if (types.size() == kDamageTypeCount) return {std::string(kWeakToAny)};
    // The weakest type comes first; strong_order gives doubles the total order that a sort needs.
    std::stable_sort(types.begin(), types.end(),
                     [&](size_t a, size_t b) { return std::strong_order(takes[a], takes[b]) < 0; });
    std::vector<std::string> out;
    for (size_t d : types) out.emplace_back(kDamageTypeNames[d]);
    return out;
}

std::string leading_faction(const std::vector<std::pair<std::string_view, double>>& factions) {
    if (factions.empty()) return {};
    const auto* lead = &factions.front();
    double sum = 0;
    for (const auto& f : factions) {
        sum += f.second;
        // The strict comparison leaves the lead with the faction seen first when weights are
        // equal.
        if (f.second > lead->second) lead = &f;
    }
    // Weights of 7 and 3 need 6, so the first leads; with 5 and 5 neither reaches 6 and the name
    // stays empty.
    return lead->second >= kFactionShare * sum ? std::string(lead->first) : std::string{};
}

}  // namespace

EnemyList build_enemy_list(std::span<const Wave> waves, NameIndex& index, const NpcsById& npcs) {
    Tally tally;
    std::vector<EnemyWave> kept;
    for (const Wave& wave : waves) {
        std::vector<EnemyLine> lines;
        for (const WaveRow& row : wave.rows) {
            const std::vector<std::string> keys = match_wiki_name(index, row.name);
            if (keys.empty()) {
                // A blank or "?" row says nothing about the list, so it enters none of the counts.
                if (strip_blanks_and_questions(row.name).empty()) continue;
                ++tally.left_out;
                // An object is noted as left out but does not count as unknown, so gates and
                // wrecks cannot push the list over its limit.
                if (!kObjectName.found_in(row.name)) {
                    ++tally.counted;
                    ++tally.unknown;
                }
                continue;
            }
            const std::vector<Group> groups = groups_of(keys, index, npcs);
            const double n = count_of(row.count);
            ++tally.counted;
            // A count of "2-3" over two groups gives each 2.5 / 2 = 1.25. Without groups the row
            // still counts as known and keeps its line, but adds nothing to the sums.
            const double weight = groups.empty() ? n : n / static_cast<double>(groups.size());

            EnemyLine line{.count = row.count, .trigger = row.trigger};
            for (const Group& group : groups) tally.add_group(group, weight, line);
            // unique removes only neighbouring repeats, so the kinds gathered from several NPCs
            // must be sorted first.
            std::sort(line.ewar.begin(), line.ewar.end());
            line.ewar.erase(std::unique(line.ewar.begin(), line.ewar.end()), line.ewar.end());
            tally.ewar.insert(line.ewar.begin(), line.ewar.end());
            line.name = name_label(keys, index, npcs);
            lines.push_back(std::move(line));
        }
        // A wave in which no row matched is dropped along with its title.
        if (!lines.empty()) kept.push_back({wave_title(wave.title), std::move(lines)});
    }

    // Past the limit the result carries this number and nothing else, even if some rows matched.
    // Of 7 counted rows, 1 unknown gives 4 and keeps the list; 2 give 8 and drop it.
    EnemyList out{.left_out = tally.left_out};
    // Exactly a quarter unknown still keeps the list.
    if (tally.counted > 0 && tally.unknown * 4 > tally.counted) return out;
    out.waves = std::move(kept);
    out.deals = deal_shares(tally.deals);
    out.weak_to = weaknesses(tally.takes);
    out.faction = leading_faction(tally.factions);
    // Takes in every faction the tally met, including those too weak to lead.
    for (const auto& f : tally.factions) out.factions_seen.emplace(f.first);
    out.ewar.assign(tally.ewar.begin(), tally.ewar.end());
    return out;
}

}  // namespace vantrel::domain::library
