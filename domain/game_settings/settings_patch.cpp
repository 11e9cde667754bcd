#include "domain/game_settings/settings_patch.hpp"

#include "domain/game_settings/settings_encoder.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace vantrel::domain::game_settings {

namespace {

constexpr uint8_t kMarker = 0x7E;
constexpr uint8_t kSharedFlag = 0x40;
constexpr uint8_t kReference = 0x1B;
constexpr size_t kNoRecord = std::numeric_limits<size_t>::max();

std::string no_setting(std::span<const std::string> path) {
    return fmt::format("{}{}", kNoSettingPrefix, fmt::join(path, "/"));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// For each record, the record whose value most closely encloses it (kNoRecord
// at the top). Records come in ascending key offset, as their entries end, so
// everything inside an entry's value comes before the entry itself: a stack of
// the records still waiting for their parent finds every parent in one pass.
// (Only text keys make records, and a text holds no entries, so no record lies
// in another record's key.)
std::vector<size_t> enclosing_records(const std::vector<DictEntryPos>& records) {
    std::vector<size_t> parent(records.size(), kNoRecord);
    std::vector<size_t> waiting;
    for (size_t i = 0; i < records.size(); ++i) {
        while (!waiting.empty() && records[waiting.back()].value_offset >= records[i].value_offset) {
            parent[waiting.back()] = i;
            waiting.pop_back();
        }
        waiting.push_back(i);
    }
    return parent;
}

struct Replacement {
    size_t start = 0, end = 0;
    std::vector<uint8_t> bytes;
    bool defines = false;   // a shared object moved here, under old_slot
    uint32_t old_slot = 0;
};

// Edit spans sorted by start and not overlapping.
class EditSpans {
public:
    explicit EditSpans(std::vector<SettingSpan> spans) : spans_(std::move(spans)) {}

    bool contain(size_t offset) const {
        auto it = std::upper_bound(spans_.begin(), spans_.end(), offset,
                                   [](size_t o, const SettingSpan& s) { return o < s.start; });
        return it != spans_.begin() && offset < std::prev(it)->end;
    }

private:
    std::vector<SettingSpan> spans_;
};

}  // namespace

Result<std::vector<DictEntryPos>> index_dict_entries(std::span<const uint8_t> file) {
    SettingsReader reader = SettingsReader::over(file, TRY(split_settings_container(file)));
    reader.record_dict_entries = true;
    TRY_VOID(read_value(reader));
    return std::move(reader.dict_entry_positions);
}

Result<SettingSpan> locate_setting(std::span<const uint8_t> file, std::span<const std::string> path) {
    const std::vector<DictEntryPos> records = TRY(index_dict_entries(file));
    // An empty path would name the whole file, header included: never a value.
    if (path.empty()) return fail(no_setting(path));
    const std::vector<size_t> parent = enclosing_records(records);
    size_t level = kNoRecord;
    for (const std::string& key : path) {
        size_t found = kNoRecord;
        for (size_t i = 0; i < records.size() && found == kNoRecord; ++i)
            if (parent[i] == level && records[i].key == key) found = i;
        if (found == kNoRecord) return fail(no_setting(path));
        level = found;
    }
    return SettingSpan{records[level].value_offset, records[level].key_offset};
}

Status set_in_tree(SettingsValue& tree, std::span<const std::string> path, SettingsValue value) {
    SettingsValue* node = &tree;
    for (const std::string& key : path) {
        if (!node->is(SettingsKind::Dict)) return fail(std::string(kNotADict));
        auto it = std::ranges::find_if(node->entries, [&](const SettingsEntry& e) {
            return e.key.is(SettingsKind::Text) && e.key.text == key;
        });
        if (it == node->entries.end()) return fail(std::string(kMissingKey));
        node = &it->value;
    }
    *node = std::move(value);
    return ok();
}

Status check_shared_structure(std::span<const uint8_t> file) {
    SettingsContainer container = TRY(split_settings_container(file));
    std::vector<uint32_t> sorted = container.shared_table;
    std::ranges::sort(sorted);
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i + 1) return fail(std::string(kSlotsNotNumbered));
    const size_t table_size = container.shared_table.size();
    SettingsReader reader = SettingsReader::over(file, std::move(container));
    TRY_VOID(read_value(reader));
    if (reader.next_shared != table_size) return fail(std::string(kTableDoesntMatch));
    return ok();
}

Result<std::vector<uint8_t>> patch_settings(std::span<const uint8_t> file, std::span<const SettingsEdit> edits) {
    SettingsContainer container = TRY(split_settings_container(file));
    const size_t stream_end = container.stream_end;

    std::vector<Replacement> replacements;
    for (const SettingsEdit& edit : edits) {
        const SettingSpan span = TRY(locate_setting(file, edit.path));
        Replacement r{span.start, span.end, {}, false, 0};
        TRY_VOID(encode_value(edit.value, r.bytes));
        replacements.push_back(std::move(r));
    }
    std::ranges::stable_sort(replacements, {}, &Replacement::start);
    std::vector<SettingSpan> spans;
    for (const Replacement& r : replacements) {
        if (!spans.empty() && r.start < spans.back().end) return fail(std::string(kOverlappingSettings));
        spans.push_back({r.start, r.end});
    }
    const EditSpans edited(std::move(spans));

    SettingsReader reader = SettingsReader::over(file, std::move(container));
    reader.record_shared = true;
    SettingsValue tree = TRY(read_value(reader));

    // A shared object defined inside a replaced value goes with it; where a
    // reference outside every edit still needs it, the first such reference
    // becomes its new definition.
    std::map<uint32_t, size_t> first_surviving_ref;   // slot -> index into reference_positions
    for (size_t i = 0; i < reader.reference_positions.size(); ++i) {
        const ReferencePos& ref = reader.reference_positions[i];
        if (!edited.contain(ref.opcode_offset)) first_surviving_ref.try_emplace(ref.slot, i);
    }
    std::map<uint32_t, size_t> rehome;   // slot -> index into reference_positions
    for (const SharedSlotPos& def : reader.slot_positions)
        if (edited.contain(def.opcode_offset))
            if (auto it = first_surviving_ref.find(def.slot); it != first_surviving_ref.end())
                rehome.insert(*it);

    std::set<size_t> rehomed_at;
    for (const auto& [slot, index] : rehome) {
        const ReferencePos& ref = reader.reference_positions[index];
        Replacement r{ref.opcode_offset, ref.end_offset, {}, true, slot};
        TRY_VOID(encode_value(reader.shared_objects.at(slot), r.bytes));
        r.bytes[0] |= kSharedFlag;
        replacements.push_back(std::move(r));
        rehomed_at.insert(ref.opcode_offset);
    }

    // The new table: the surviving definitions and the moved ones, in file
    // order, renumbered 1..k in the order of their old numbers.
    std::vector<std::pair<size_t, uint32_t>> table;   // offset, old slot
    for (const SharedSlotPos& def : reader.slot_positions)
        if (!edited.contain(def.opcode_offset)) table.emplace_back(def.opcode_offset, def.slot);
    for (const Replacement& r : replacements)
        if (r.defines) table.emplace_back(r.start, r.old_slot);
    std::ranges::sort(table);
    std::vector<uint32_t> old_slots;
    for (const auto& entry : table) old_slots.push_back(entry.second);
    std::ranges::sort(old_slots);
    std::map<uint32_t, uint32_t> renumbered;
    for (size_t i = 0; i < old_slots.size(); ++i) renumbered.try_emplace(old_slots[i], static_cast<uint32_t>(i + 1));

    for (const ReferencePos& ref : reader.reference_positions) {
        if (edited.contain(ref.opcode_offset) || rehomed_at.contains(ref.opcode_offset)) continue;
        const auto it = renumbered.find(ref.slot);
        if (it == renumbered.end() || it->second == ref.slot) continue;
        Replacement r{ref.opcode_offset, ref.end_offset, {kReference}, false, 0};
        encode_size(it->second, r.bytes);
        replacements.push_back(std::move(r));
    }
    std::ranges::stable_sort(replacements, {}, &Replacement::start);

    // Every byte outside the replaced spans is the game's own, carried over.
    std::vector<uint8_t> out;
    out.reserve(file.size() + 64);
    out.push_back(kMarker);
    put_u32(out, static_cast<uint32_t>(table.size()));
    size_t copied_to = kStreamStart;
    for (const Replacement& r : replacements) {
        out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(copied_to), file.begin() + static_cast<ptrdiff_t>(r.start));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
        copied_to = r.end;
    }
    out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(copied_to), file.begin() + static_cast<ptrdiff_t>(stream_end));
    for (const auto& entry : table) put_u32(out, renumbered.at(entry.second));

    for (const SettingsEdit& edit : edits) TRY_VOID(set_in_tree(tree, edit.path, clone_value(edit.value)));
    TRY_VOID(check_shared_structure(out));
    const SettingsValue back = TRY(parse_client_settings_blob(out));
    if (!values_equal(back, tree)) return fail(std::string(kDidntReadBack));
    return out;
}

}  // namespace vantrel::domain::game_settings
