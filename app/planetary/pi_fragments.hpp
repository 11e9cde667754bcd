// The repeated pieces of the planetary-industry page: the Plan-as entry of each
// system, the layout blocks with their diagrams, the P2 chips of the factory
// tables, the name-with-note cells and the plan check's finding cells. The PI
// page's sections call these.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"
#include "domain/planetary/plan_check.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {

// One entry per system name: the two mode buttons (exactly one "on", after the
// factory set holds the name lower-cased) and the Remove form.
std::vector<std::string> pi_system_mode_controls(std::span<const std::string> systems, const PiSettings& settings);

// (pilot position, name) -> the chain shown for it, when there is one.
using PiLayoutMap = std::map<std::pair<size_t, std::string>, std::optional<ChainCandidate>>;

// One <div class="pi-layout"> per present entry, in key order; with
// `pilot_names` each label starts with the pilot's name.
std::string pi_layout_blocks(const PiLayoutMap& layouts, const PiReport& report, const PiSettings& settings,
                             bool pilot_names);

// One chip per type: its name (empty when unknown) and the texts joined with "/".
std::string pi_input_chips(const std::map<int64_t, std::vector<std::string>>& chips, const domain::NamesById& names);

// "{name} <span class="muted">{text}</span>" per (index into names, text).
std::vector<std::string> pi_named_with_note(std::span<const std::string> names,
                                            std::span<const std::pair<size_t, std::string>> entries);

// Each finding's sentence, escaped, for the cells of the plan check.
std::vector<std::string> pi_extracts_cells(std::span<const domain::CheckFinding> findings, const PiReport& report);

}  // namespace vantrel::app
