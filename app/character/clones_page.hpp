// The clones screen: every pilot's home, jump clones with their implants and
// active implants, from the pilots' summaries read in parallel. Also the
// per-pilot task that places a pilot's home and jump clones in their solar
// systems, which the route page runs on a worker per pilot.
#pragma once
#include "app/access/access_page.hpp"   // kCharacterFileUnreadableText
#include "app/readmodel/pilot_location.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNoCharactersYetText = "No characters yet.";

// The screen's content; never fails.
std::string render_clones_panel();

struct ClonePlaces {
    std::string name;                 // the pilot's, from the characters file
    std::optional<PlaceLine> home;
    std::vector<PlaceLine> clones;    // those that could be placed, in ESI's order
    bool operator==(const ClonePlaces&) const = default;
};

// The places of these ids that can be put in a system, in order.
std::vector<PlaceLine> resolve_clone_locations(const std::vector<int64_t>& location_ids, const PlaceLookup& lookup);

// The pilot's home and jump clones under the page's tracker (this thread's own
// is put back whatever happens); nothing when the pilot has no client or its
// clones can't be read.
std::optional<ClonePlaces> fetch_clone_locations_task(const core::TrackContext& tracker, const core::Character& pilot);

// The body of one per-pilot worker: the task, with anything it throws logged
// and taken as nothing.
std::optional<ClonePlaces> clone_locations_worker(const core::TrackContext& tracker, const core::Character& pilot);

}  // namespace vantrel::app
