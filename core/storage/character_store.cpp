#include "core/storage/character_store.hpp"

#include "core/storage/config.hpp"
#include "platform/private_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

namespace vantrel::core {

namespace json = boost::json;

namespace {

constexpr auto kSaveLockTimeout = std::chrono::seconds(30);

// Orders every read and merging write of the characters file within the process.
// Writers take the file lock first and this mutex second.
std::mutex store_mutex;

std::map<std::int64_t, json::object> baseline_of(const CharacterMap& records) {
    std::map<std::int64_t, json::object> out;
    for (const auto& [id, c] : records) out.emplace(id, serialize_character(c));
    return out;
}

CharacterStore store_of(const fs::path& path, CharacterMap characters) {
    CharacterStore store;
    store.path = path;
    store.characters = std::move(characters);
    store.baseline = baseline_of(store.characters);
    return store;
}

bool is_token_member(std::string_view key) {
    return key == "access_token" || key == "refresh_token" || key == "expires_at" || key == "needs_relogin";
}

}  // namespace

StoreResult<CharacterStore> load_characters() {
    fs::path path = config()->characters_file;
    return load_characters_at(path);
}

StoreResult<CharacterStore> load_characters_at(const fs::path& path) {
    std::lock_guard lock(store_mutex);
    return store_of(path, *TRY(read_characters_cached(path)));
}

StoreResult<CharacterStore> load_characters_from_file(const fs::path& path) {
    std::lock_guard lock(store_mutex);
    return store_of(path, TRY(read_characters_file(path)));
}

std::vector<const Character*> list_character_refs(const CharacterMap& characters) {
    std::vector<const Character*> out;
    out.reserve(characters.size());
    for (const auto& [id, c] : characters) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [](const Character* a, const Character* b) {
        if (a->main != b->main) return a->main;
        // std::string compares through char_traits<char>, that is as unsigned bytes.
        if (a->account != b->account) return a->account < b->account;
        return a->name < b->name;
    });
    return out;
}

std::vector<Character> list_characters(const CharacterStore& store) {
    std::vector<Character> out;
    out.reserve(store.characters.size());
    for (const Character* c : list_character_refs(store.characters)) out.push_back(*c);
    return out;
}

std::optional<Character> get_character(const CharacterStore& store, std::int64_t id) {
    auto it = store.characters.find(id);
    if (it == store.characters.end()) return std::nullopt;
    return it->second;
}

Character upsert_character(CharacterStore& store, Character record) {
    if (auto it = store.characters.find(record.character_id); it != store.characters.end()) {
        const Character& old = it->second;
        if (record.account.empty()) record.account = old.account;
        record.main = old.main;
        record.role = old.role;
        record.goals = old.goals;
    }
    store.characters.insert_or_assign(record.character_id, record);
    return record;
}

void remove_character(CharacterStore& store, std::int64_t id) {
    store.characters.erase(id);
    store.removed.insert(id);
}

void set_main_character(CharacterStore& store, std::int64_t id) {
    for (auto& [cid, c] : store.characters) c.main = cid == id;
}

StoreResult<void> set_account_and_role(CharacterStore& store, std::int64_t id, std::optional<std::string> account,
                                       std::optional<std::string> role) {
    auto it = store.characters.find(id);
    if (it == store.characters.end()) return std::unexpected(StoreError::message(fmt::format("No character {}.", id)));
    if (account) it->second.account = std::move(*account);
    if (role) it->second.role = std::move(*role);
    return {};
}

StoreResult<void> save_characters(CharacterStore& store) {
    if (store.path.has_parent_path()) {
        if (auto made = platform::create_private_folders(store.path.parent_path()); !made)
            return std::unexpected(StoreError::file(made.error()));
    }
    auto lock = lock_json_file(store.path, kSaveLockTimeout);
    if (!lock) return std::unexpected(StoreError::file(lock.error()));
    return write_characters_file(store);   // the lock is released when `lock` goes
}

StoreResult<void> write_characters_file(CharacterStore& store) {
    std::lock_guard lock(store_mutex);
    CharacterMap disk = TRY(read_characters_file(store.path));
    for (auto id : store.removed) disk.erase(id);

    for (const auto& [id, mine] : store.characters) {
        json::object current = serialize_character(mine);
        auto base = store.baseline.find(id);
        auto on_disk = disk.find(id);
        const bool in_baseline = base != store.baseline.end();
        const bool in_file = on_disk != disk.end();

        if (in_baseline && base->second == current) continue;   // unchanged here: the file's version stands
        if (in_file && in_baseline) {
            // Changed here and still in the file: take only the members this store changed.
            const bool file_newer = on_disk->second.expires_at > mine.expires_at;
            json::object merged = serialize_character(on_disk->second);
            for (const auto& member : current) {
                const auto* was = base->second.if_contains(member.key());
                if (was && *was == member.value()) continue;
                // Another process refreshed the login later than this store knows of.
                if (file_newer && is_token_member(member.key())) continue;
                merged[member.key()] = member.value();
            }
            on_disk->second = TRY(character_from_json(merged));
        } else if (in_file) {
            Character replacement = mine;
            if (on_disk->second.expires_at > mine.expires_at) {
                replacement.refresh_token = on_disk->second.refresh_token;
                replacement.access_token = on_disk->second.access_token;
                replacement.expires_at = on_disk->second.expires_at;
                replacement.needs_relogin = on_disk->second.needs_relogin;
            }
            on_disk->second = std::move(replacement);
        } else if (in_baseline) {
            // Someone else removed it since this store was loaded: the removal stands.
        } else {
            disk.emplace(id, mine);
        }
    }

    TRY_VOID(write_character_records(store.path, disk));
    store.characters = std::move(disk);
    store.baseline = baseline_of(store.characters);
    store.removed.clear();
    return {};
}

}  // namespace vantrel::core
