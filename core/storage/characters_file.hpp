// The characters file data/characters.json: the Character record of every pilot
// authorised through EVE SSO, how the sealed file is read and written (each token
// sealed again inside it), the cross-process lock file that keeps writers apart,
// and StoreError. The character store (character_store.hpp) builds on it.
#pragma once
#include "base/result.hpp"
#include "platform/file_lock.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

struct Character {
    std::int64_t character_id = 0;
    std::string name;
    std::string refresh_token;   // plain in memory, sealed in the file
    std::string owner_hash;
    std::vector<std::string> scopes;
    std::string access_token;    // plain in memory, sealed in the file
    double expires_at = 0;       // Unix seconds
    std::string account;         // empty for none
    bool main = false;
    bool needs_relogin = false;
    std::string role;
    std::vector<boost::json::value> goals;   // kept unchanged

    bool operator==(const Character&) const = default;
};

using CharacterMap = std::map<std::int64_t, Character>;

// True when the pilot's login granted this scope (exact text).
bool has_scope(const Character& c, std::string_view scope);

// The error of every operation on the characters file and the store. text() is
// what callers show or log.
struct StoreError {
    enum class Kind { File, Format, Message };
    Kind kind = Kind::Message;
    std::string detail;   // the system's, the reader's or the message's text
    int code = 0;         // errno, for file errors

    static StoreError file(const Error& e) { return {Kind::File, e.text, e.kind == ErrorKind::os ? e.code : 0}; }
    static StoreError format(std::string reader_text) { return {Kind::Format, std::move(reader_text), 0}; }
    static StoreError message(std::string text) { return {Kind::Message, std::move(text), 0}; }

    std::string text() const;   // "character file: ...", "character file is not valid JSON: ..." or the message
};

template <class T>
using StoreResult = std::expected<T, StoreError>;

// Every pilot in the file by id; a missing file is an empty map. Takes no lock.
StoreResult<CharacterMap> read_characters_file(const fs::path& path);

// What read_characters_file gives, decoded once per version of the file: kept in
// memory under the file's identity (device, inode, size, modification time to the
// nanosecond) and read again only when that changes, so a save by this or any
// other process is seen at the next call. Takes no lock. Timestamps can be as
// coarse as a few milliseconds, so a caller about to act on a token it must not
// spend twice (a refresh under the file lock) reads the file itself instead.
StoreResult<std::shared_ptr<const CharacterMap>> read_characters_cached(const fs::path& path);

// The record as the file's object: twelve members, tokens still plain.
boost::json::object serialize_character(const Character& c);

// Reads one element of the "characters" array (its tokens already opened).
// Required: character_id, name, owner_hash; others take their defaults; unknown
// members are ignored; a wrong kind of value is a format error.
StoreResult<Character> character_from_json(const boost::json::value& v);

// The file's text for these records: ascending ids, tokens sealed, pretty-printed.
StoreResult<std::string> characters_file_text(const CharacterMap& records);

// Seals the text of these records and replaces the file atomically. The caller
// holds the lock (lock_json_file) and decides which records are written.
StoreResult<void> write_character_records(const fs::path& path, const CharacterMap& records);

// "characters.json" -> "characters.json.lock" (an extension is replaced by "json.lock").
fs::path lock_path_for(const fs::path& characters_path);

// Takes the writers' lock beside the characters file, trying every 100 ms until
// the time-out; the lock is held until the returned handle is closed. Fails with
// the last attempt's error, "held by another process" when another handle held it.
Result<platform::FileLock> lock_json_file(const fs::path& characters_path, std::chrono::milliseconds timeout);

}  // namespace vantrel::core
