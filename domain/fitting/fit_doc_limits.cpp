/*
 * Resolves the addresses an edit names into pointers into the document, or into a refusal
 * sentence, and trims a document to its limits after the edit. The pointers lead into the
 * document's own vectors, so they last only until that rack or list is resized. The skill points
 * and the holder lookup stand apart and touch no document.
 */
#include "domain/fitting/fit_doc_limits.hpp"

#include "base/utf8.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

constexpr double kLevelPoints[] = {0, 250, 1415, 8000, 45255, 256000};

// One body for the const and the changeable document: the result type follows the constness of D,
// and decltype never actually reads slot 0.
template <class D>
auto slot_at(D& doc, uint64_t rack, uint64_t pos) -> Result<decltype(&*doc.racks[0][0])> {
    // Each test guards the indexing in the next, so their order matters.
    if (rack >= kRackCount || pos >= doc.racks[rack].size() || !doc.racks[rack][pos]) return fail(std::string(kSlotEmptyText));
    return &*doc.racks[rack][pos];
}

template <class T>
void keep_first(std::vector<T>& list, size_t count) {
    if (list.size() > count) list.resize(count);
}

}  // namespace

Result<Fitted*> fit_slot_at(Doc& doc, uint64_t rack, uint64_t pos) { return slot_at(doc, rack, pos); }
Result<const Fitted*> fit_slot_at(const Doc& doc, uint64_t rack, uint64_t pos) { return slot_at(doc, rack, pos); }

Result<std::vector<Stack>*> fit_list_by_name(Doc& doc, std::string_view name) {
    if (name == "cargo") return &doc.cargo;
    if (name == "drones") return &doc.drones;
    if (name == "fighters") return &doc.fighters;
    return fail(std::string(kGoneAlreadyText));
}

void clamp_fit_doc(Doc& doc) {
    for (Rack& rack : doc.racks) {
        // Cut before the empty end is removed: with 150 slots and a single module in slot 120, the
        // cut leaves 100 empty ones, which then go too. The other way round they would stay.
        keep_first(rack, kMaxRackSlots);
        while (!rack.empty() && !rack.back()) rack.pop_back();
    }
    keep_first(doc.drones, kMaxListEntries);
    keep_first(doc.fighters, kMaxListEntries);
    keep_first(doc.cargo, kMaxListEntries);
    keep_first(doc.implants, kMaxListEntries);
    keep_first(doc.boosters, kMaxListEntries);
    // Byte length bounds the character count, so a short name is left alone.
    if (doc.name.size() > kMaxNameChars) doc.name = truncate_chars(doc.name, kMaxNameChars);
    retain_on_you_counts(doc.scene.on_you);
}

void retain_on_you_counts(OnYou& on_you) {
    std::erase_if(on_you, [](const auto& entry) {
        return entry.second == 0 || std::ranges::find(kOnYouKeys, entry.first) == kOnYouKeys.end();
    });
    for (auto& [kind, count] : on_you) count = std::min(count, kMaxOnYouCount);
}

double skill_points_for_level(double rank, int64_t level) {
    return rank * kLevelPoints[std::clamp<int64_t>(level, 0, std::size(kLevelPoints) - 1)];
}

// A start that is in no record is its own root. In a loop of two items, A in B in A, the ten steps
// end on A again.
int64_t parent_chain_root(const std::unordered_map<int64_t, int64_t>& location_of, int64_t start) {
    int64_t id = start;
    for (int step = 0; step < kParentChainSteps; ++step) {
        auto it = location_of.find(id);
        if (it == location_of.end()) break;
        id = it->second;
    }
    return id;
}

}  // namespace vantrel::domain
