// Pilots a test fixture adds one by one, each with its scopes, and then writes to
// the test home's characters file. The planetary scan and colony check tests
// derive their fixtures from it. Header-only.
#pragma once
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

struct SavedPilots {
    core::CharacterMap pilots;

    // A stored pilot (see pilot_record) holding exactly `scopes`.
    core::Character& add(int64_t id, std::string name, std::vector<std::string> scopes) {
        core::Character& c = pilots[id] = pilot_record(id, std::move(name));
        c.scopes = std::move(scopes);
        return c;
    }
    void save() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }
};

// Writes exactly these records to the test home's characters file.
inline void save_pilots(const std::vector<core::Character>& list) {
    core::CharacterMap pilots;
    for (const auto& c : list) pilots[c.character_id] = c;
    const auto file = core::config()->characters_file;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_character_records(file, pilots));
}

}  // namespace vantrel::test
