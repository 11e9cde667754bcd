// The character store: the characters file loaded into memory, changed by a few
// operations and saved back with a merge, so processes and threads that hold
// stores of the same file at once never lose each other's changes. Pages, jobs,
// the login, the access page and the token refresh all go through it.
#pragma once
#include "core/storage/characters_file.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {

struct CharacterStore {
    fs::path path;                        // where it was loaded from; saves go there
    std::set<std::int64_t> removed;       // removed since the load or the last save
    CharacterMap characters;
    // Each record as serialize_character gave it at the load or the last save:
    // what the save compares against to find this store's own changes.
    std::map<std::int64_t, boost::json::object> baseline;
};

// The store of the configuration's characters file.
StoreResult<CharacterStore> load_characters();
// Loads from the copy read_characters_cached keeps, so an unchanged file is not
// read and decrypted again.
StoreResult<CharacterStore> load_characters_at(const fs::path& path);
// Loads from the file itself: for a caller that holds the file lock and acts on
// what the file says this moment (the token refresh spends the refresh token).
StoreResult<CharacterStore> load_characters_from_file(const fs::path& path);

// Copies of every record: main pilots first, then by account, then by name
// (bytewise, so case-sensitive); ties keep ascending ids.
std::vector<Character> list_characters(const CharacterStore& store);
// The records in that order without copies, for readers of
// read_characters_cached that poll on every tick.
std::vector<const Character*> list_character_refs(const CharacterMap& characters);
std::optional<Character> get_character(const CharacterStore& store, std::int64_t id);

// Stores the record. Replacing a stored pilot keeps its main flag, role and goals,
// and its account label unless the new record brings a non-empty one.
Character upsert_character(CharacterStore& store, Character record);
void remove_character(CharacterStore& store, std::int64_t id);
// Makes that pilot the only main one (no pilot is main when the id isn't stored).
void set_main_character(CharacterStore& store, std::int64_t id);
// Sets whichever of the two is given; "No character ID." when the id isn't stored.
StoreResult<void> set_account_and_role(CharacterStore& store, std::int64_t id, std::optional<std::string> account,
                                       std::optional<std::string> role);

// Takes the file lock (30 s at most), merges this store's changes into the file
// as it is now, writes it and releases the lock. The store then holds what was written.
StoreResult<void> save_characters(CharacterStore& store);
// The merging write alone, for callers that already hold the file lock.
StoreResult<void> write_characters_file(CharacterStore& store);

}  // namespace vantrel::core
