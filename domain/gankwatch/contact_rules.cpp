/*
 * Supplies the steps of a contact round as functions that keep no state between calls: choosing a
 * character's rows, grouping writes by standing, building the delete query and wording the
 * results. For the notice, notice_ids picks ids by colour, names_for_ids can turn them into names,
 * and notice_body joins those into one text.
 */
#include "domain/gankwatch/contact_rules.hpp"

#include "domain/gankwatch/killmail_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>

namespace vantrel::domain {

// The ordered map gives the ascending keys: (7, -10), (8, -5), (9, -10) becomes -10 with 7, 9 and
// then -5 with 8. The id lists are moved out of the map, not copied.
std::vector<std::pair<int32_t, std::vector<int64_t>>> group_by_key(std::span<const std::pair<int64_t, int32_t>> pairs) {
    std::map<int32_t, std::vector<int64_t>> groups;
    for (const auto& [item, key] : pairs) groups[key].push_back(item);
    return {std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end())};
}

std::vector<GankerRow> targets_for_character(std::span<const GankerRow> rows, bool takes_part,
                                             const std::vector<int64_t>* yours) {
    std::vector<GankerRow> out;
    if (!takes_part) return out;
    // A null list and an empty one act alike: nothing is held back.
    const IdSet taken = yours ? IdSet(yours->begin(), yours->end()) : IdSet{};
    for (const GankerRow& r : rows)
        if (!taken.contains(r.id)) out.push_back(r);
    return out;
}

std::vector<std::pair<std::string, std::string>> contact_ids_query(std::span<const int64_t> ids) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.emplace_back("contact_ids", std::to_string(id));
    return out;
}

std::vector<std::string> names_for_ids(std::span<const int64_t> ids, const std::unordered_map<int64_t, std::string>& names) {
    std::vector<std::string> out;
    for (int64_t id : ids)
        if (auto it = names.find(id); it != names.end()) out.push_back(it->second);
    return out;
}

std::vector<std::string> keep_feed_errors(const std::vector<std::string>& errors) {
    std::vector<std::string> out;
    for (const std::string& e : errors)
        if (e.starts_with("zKillboard")) out.push_back(e);
    return out;
}

void extend_without_npc(IdSet& target, const IdSet& source) {
    for (int64_t id : source)
        if (!is_npc_corporation(id)) target.insert(id);
}

NoticeIds notice_ids(std::span<const GankerRow> rows, const IdSet& newly_added) {
    NoticeIds out;
    for (const GankerRow& r : rows) {
        if (!newly_added.contains(r.id)) continue;
        // A fixed standing decides alone, whatever the ganks. For unfixed rows planned_standing in
        // the ranking code splits at the same kRedGanks; if the two drift apart, the notice names
        // a colour the contact did not get.
        const bool orange = r.standing ? *r.standing == kOrangeStanding : r.ganks < kRedGanks;
        auto& list = orange ? out.orange : out.red;
        // A full colour drops its further ids while the other colour goes on filling, so the loop
        // can't stop early.
        if (list.size() < kNamesPerColour) list.push_back(r.id);
    }
    return out;
}

std::string notice_body(const std::vector<std::string>& red, const std::vector<std::string>& orange) {
    std::vector<std::string> lines;
    // The test is on the joined text, not the list: a single empty name drops the colour, but two
    // empty names join to ", " and keep it.
    for (const auto& [label, names] : {std::pair{"red", &red}, std::pair{"orange", &orange}})
        if (auto joined = fmt::format("{}", fmt::join(*names, ", ")); !joined.empty())
            lines.push_back(fmt::format("Set {}: {}", label, joined));
    return fmt::format("{}", fmt::join(lines, ". "));
}

std::string round_message(size_t added, size_t changed, size_t removed, const std::vector<std::string>& notes) {
    // fmt::runtime turns off the compile-time check of the format, so a fourth placeholder in
    // kRoundMessage would show up only as an exception when the message is built.
    std::string out = fmt::format(fmt::runtime(kRoundMessage), added, changed, removed);
    if (!notes.empty()) out += fmt::format(" {}", fmt::join(notes, " "));
    return out;
}

}  // namespace vantrel::domain
