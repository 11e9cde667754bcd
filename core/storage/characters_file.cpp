#include "core/storage/characters_file.hpp"

#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "platform/data_protection.hpp"

#include <algorithm>
#include <fmt/format.h>

#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace vantrel::core {

namespace json = boost::json;

namespace {

constexpr std::string_view kLogTarget = "vantrel_core::store";
constexpr auto kLockRetry = std::chrono::milliseconds(100);

std::string_view kind_words(const json::value& v) {
    switch (v.kind()) {
        case json::kind::null: return "null";
        case json::kind::bool_: return "a boolean";
        case json::kind::int64:
        case json::kind::uint64: return "an integer";
        case json::kind::double_: return "a floating-point number";
        case json::kind::string: return "a string";
        case json::kind::array: return "an array";
        case json::kind::object: return "an object";
    }
    return "a value";
}

StoreError wrong_type(std::string_view field, std::string_view expected, const json::value& found) {
    return StoreError::format(
        fmt::format("invalid type for field `{}`: expected {}, found {}", field, expected, kind_words(found)));
}

StoreResult<std::string> read_string(std::string_view field, const json::value& v) {
    if (!v.is_string()) return std::unexpected(wrong_type(field, "a string", v));
    return std::string(v.get_string());
}

StoreResult<bool> read_bool(std::string_view field, const json::value& v) {
    if (!v.is_bool()) return std::unexpected(wrong_type(field, "true or false", v));
    return v.get_bool();
}

std::optional<std::int64_t> as_i64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.get_uint64());
    return std::nullopt;
}

constexpr const char* kTokenMembers[] = {"refresh_token", "access_token"};

// The plain tokens of a parsed element, before the parsed document is let go.
void wipe_tokens(json::object& element) {
    for (const char* member : kTokenMembers) {
        if (auto* v = element.if_contains(member); v && v->is_string())
            platform::wipe_bytes(v->get_string().data(), v->get_string().size());
    }
}

// Opens both tokens of one element in place. A token that can't be opened (sealed
// for another user, or damaged) costs the pilot its login, not its place in the file.
void open_tokens(json::object& element) {
    for (const char* member : kTokenMembers) {
        std::string stored;
        if (auto* v = element.if_contains(member); v && v->is_string()) stored = std::string(v->get_string());
        auto opened = unseal_text(stored);
        if (opened) {
            element[member] = json::string(*opened);
            platform::wipe_bytes(opened->data(), opened->capacity());
            continue;
        }
        std::int64_t id = 0;
        if (auto* v = element.if_contains("character_id")) id = as_i64(*v).value_or(0);
        log_warn(kLogTarget, "Can't decrypt saved tokens for character {}: {}. Log in again.", id, opened.error().text);
        element["refresh_token"] = "";
        element["access_token"] = "";
        element["expires_at"] = 0.0;
        element["needs_relogin"] = true;
        return;
    }
}

// Every save replaces the file (a new inode) and stamps it, so any change shows
// in one of these.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct CachedFile {
    FileIdentity identity;
    std::shared_ptr<const CharacterMap> pilots;
};

struct CharacterCache {
    std::mutex mutex;   // also makes concurrent first readers decode once
    // By the path's text: comparing paths element by element costs more than the rest of a lookup.
    std::map<std::string, CachedFile, std::less<>> files;
};

CharacterCache& character_cache() {
    static CharacterCache cache;
    return cache;
}

}  // namespace

std::string StoreError::text() const {
    switch (kind) {
        case Kind::File: return "character file: " + detail;
        case Kind::Format: return "character file is not valid JSON: " + detail;
        case Kind::Message: return detail;
    }
    return detail;
}

StoreResult<Character> character_from_json(const json::value& v) {
    if (!v.is_object())
        return std::unexpected(StoreError::format(fmt::format("invalid type: expected a character object, found {}", kind_words(v))));
    Character c;
    bool have_id = false, have_name = false, have_owner = false;
    for (const auto& member : v.get_object()) {
        std::string_view key = member.key();
        const json::value& value = member.value();
        if (key == "character_id") {
            auto id = as_i64(value);
            if (!id) return std::unexpected(wrong_type(key, "a 64-bit integer", value));
            c.character_id = *id;
            have_id = true;
        } else if (key == "name") {
            c.name = TRY(read_string(key, value));
            have_name = true;
        } else if (key == "refresh_token") {
            c.refresh_token = TRY(read_string(key, value));
        } else if (key == "owner_hash") {
            c.owner_hash = TRY(read_string(key, value));
            have_owner = true;
        } else if (key == "scopes") {
            if (!value.is_array()) return std::unexpected(wrong_type(key, "an array of strings", value));
            for (const auto& s : value.get_array()) {
                if (!s.is_string()) return std::unexpected(wrong_type(key, "an array of strings", s));
                c.scopes.emplace_back(s.get_string());
            }
        } else if (key == "access_token") {
            c.access_token = TRY(read_string(key, value));
        } else if (key == "expires_at") {
            if (!value.is_number()) return std::unexpected(wrong_type(key, "a number", value));
            c.expires_at = value.to_number<double>();
        } else if (key == "account") {
            c.account = TRY(read_string(key, value));
        } else if (key == "main") {
            c.main = TRY(read_bool(key, value));
        } else if (key == "needs_relogin") {
            c.needs_relogin = TRY(read_bool(key, value));
        } else if (key == "role") {
            c.role = TRY(read_string(key, value));
        } else if (key == "goals") {
            if (!value.is_array()) return std::unexpected(wrong_type(key, "an array", value));
            c.goals.assign(value.get_array().begin(), value.get_array().end());
        }
    }
    if (!have_id) return std::unexpected(StoreError::format("missing field `character_id`"));
    if (!have_name) return std::unexpected(StoreError::format("missing field `name`"));
    if (!have_owner) return std::unexpected(StoreError::format("missing field `owner_hash`"));
    return c;
}

StoreResult<CharacterMap> read_characters_file(const fs::path& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return CharacterMap{};

    auto bytes = read_sealed_file(path);
    if (!bytes) return std::unexpected(StoreError::file(bytes.error()));
    auto doc = parse_json(*bytes, {.reject_duplicate_keys = true});
    if (!doc) return std::unexpected(StoreError::format(doc.error().text));

    CharacterMap out;
    auto* top = doc->if_object();
    if (!top) return out;
    auto* list = top->if_contains("characters");
    if (!list || !list->is_array()) return out;
    // The parsed document holds the opened tokens until it goes.
    struct WipeDocument {
        json::array& list;
        ~WipeDocument() {
            for (auto& element : list)
                if (auto* obj = element.if_object()) wipe_tokens(*obj);
        }
    } wipe_document{list->get_array()};
    for (auto& element : list->get_array()) {
        if (auto* obj = element.if_object()) open_tokens(*obj);
        Character c = TRY(character_from_json(element));
        out.insert_or_assign(c.character_id, std::move(c));
    }
    return out;
}

StoreResult<std::shared_ptr<const CharacterMap>> read_characters_cached(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::make_shared<const CharacterMap>();
    // Taken before the read: a file replaced during it is read again next time.
    const FileIdentity identity = identity_of(st);

    auto& cache = character_cache();
    std::scoped_lock lock(cache.mutex);
    if (auto it = cache.files.find(path.native()); it != cache.files.end() && it->second.identity == identity)
        return it->second.pilots;
    auto read = read_characters_file(path);
    if (!read) {
        cache.files.erase(path.native());
        return std::unexpected(std::move(read.error()));
    }
    auto pilots = std::make_shared<const CharacterMap>(std::move(*read));
    cache.files.insert_or_assign(path.native(), CachedFile{identity, pilots});
    return pilots;
}

json::object serialize_character(const Character& c) {
    json::object o;
    o["access_token"] = c.access_token;
    o["account"] = c.account;
    o["character_id"] = c.character_id;
    o["expires_at"] = c.expires_at;
    o["goals"] = json::array(c.goals.begin(), c.goals.end());
    o["main"] = c.main;
    o["name"] = c.name;
    o["needs_relogin"] = c.needs_relogin;
    o["owner_hash"] = c.owner_hash;
    o["refresh_token"] = c.refresh_token;
    o["role"] = c.role;
    json::array scopes;
    for (const auto& s : c.scopes) scopes.emplace_back(s);
    o["scopes"] = std::move(scopes);
    return o;
}

StoreResult<std::string> characters_file_text(const CharacterMap& records) {
    json::array list;
    for (const auto& [id, c] : records) {
        json::object o = serialize_character(c);
        for (const char* member : kTokenMembers) {
            auto& v = o[member];
            if (!v.is_string()) continue;
            auto sealed = seal_text(v.get_string());
            platform::wipe_bytes(v.get_string().data(), v.get_string().size());
            if (!sealed) return std::unexpected(StoreError::file(sealed.error()));
            v = json::string(*sealed);
        }
        list.emplace_back(std::move(o));
    }
    json::object top;
    top["characters"] = std::move(list);
    return json_text(top, {.pretty = true, .sort_keys = true});
}

StoreResult<void> write_character_records(const fs::path& path, const CharacterMap& records) {
    std::string text = TRY(characters_file_text(records));
    auto written = write_sealed_file(path, text);
    if (!written) return std::unexpected(StoreError::file(written.error()));
    return {};
}

fs::path lock_path_for(const fs::path& characters_path) {
    fs::path p = characters_path;
    p.replace_extension("json.lock");
    return p;
}

Result<platform::FileLock> lock_json_file(const fs::path& characters_path, std::chrono::milliseconds timeout) {
    const fs::path lock_path = lock_path_for(characters_path);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto attempt = platform::try_lock_file(lock_path);
        if (attempt) return attempt;
        if (std::chrono::steady_clock::now() >= deadline) return attempt;
        std::this_thread::sleep_for(kLockRetry);
    }
}

bool has_scope(const Character& c, std::string_view scope) {
    return std::ranges::find(c.scopes, scope) != c.scopes.end();
}

}  // namespace vantrel::core
