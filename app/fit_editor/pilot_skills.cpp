/*
 * Turns a pilot choice into a name and skill levels, and remembers the result. cached_pilot_skills
 * looks in g_entries first and calls skills_for_pilot when the entry is absent, too old or without
 * skills. g_lock guards the map and stays held through the load.
 */
#include "app/fit_editor/pilot_skills.hpp"

#include "app/character/character_lookups.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/fittings_clock.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace vantrel::app {

namespace json = boost::json;

namespace {

struct Entry {
    PilotSkills pilot;
    double loaded = 0;   // fittings_monotonic()
};

// Not recursive: nothing called while it is held may call cached_pilot_skills again.
std::mutex g_lock;
std::unordered_map<std::string, Entry> g_entries;

std::string display_name(int64_t character_id) {
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store))
            if (c.character_id == character_id) return c.name;
    return fmt::format("{}", character_id);
}

}  // namespace

Result<PilotSkills> skills_for_pilot(std::string_view choice) {
    if (choice.empty() || choice == kAllSkillsPilot) {
        auto data = load_fitting_data();
        // Missing fitting data is passed on as null and still counts as success, with no skills.
        return PilotSkills{std::string(kAllSkillsPilotName), domain::all_skills_at_five(data ? data->get() : nullptr)};
    }
    const auto id = parse_decimal_i64(choice);
    if (!id) return fail(std::string(kPickAPilotText));

    // The name is settled before ESI is asked, because the error text below uses it.
    PilotSkills out{display_name(*id), {}};
    auto client = core::esi_client_for_character(*id);
    if (!client) return fail(core::esi_error_text(client.error()));
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/skills", *id));
    if (!reply)
        return fail(fmt::format("Couldn't read {}'s skills: {}", out.name, core::esi_error_text(reply.error())));

    SkillMap trained;
    // A reply without a "skills" array is no failure; the pilot simply has no skills.
    if (const json::value* skills = json_member(*reply, "skills"); skills && skills->is_array())
        for (const json::value& element : skills->get_array()) collect_trained_skills(trained, element);
    out.skills.insert(trained.begin(), trained.end());
    return out;
}

Result<PilotSkills> cached_pilot_skills(std::string_view choice) {
    std::lock_guard hold(g_lock);
    if (auto it = g_entries.find(std::string(choice)); it != g_entries.end()) {
        const Entry& e = it->second;
        // Age 599.9 floors to 599 and is served; 600 is not. An entry without skills is loaded
        // again on each call, so an empty result doesn't stick for ten minutes.
        if (std::floor(fittings_monotonic() - e.loaded) <= kPilotSkillsFreshSeconds && !e.pilot.skills.empty())
            return e.pilot;
    }
    // TRY returns the error at once, so a failed load leaves the map untouched.
    PilotSkills loaded = TRY(skills_for_pilot(choice));
    // Stamped after the load, so a slow read doesn't shorten the entry's life.
    g_entries.insert_or_assign(std::string(choice), Entry{loaded, fittings_monotonic()});
    return loaded;
}

void reset_pilot_skills_for_tests() {
    std::lock_guard hold(g_lock);
    g_entries.clear();
}

}  // namespace vantrel::app
