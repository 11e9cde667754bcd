// The planning bar and the closing sections of the planetary-industry report:
// "Plan as" with each system's mode controls, "How to lay it out", "Your pilots"
// and "Every chain by planet type". The report body places them around the Money section.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

// The "Plan as" bar: each system's mode controls, then a Remove chip for every
// settings system the scan found no k-space system for.
std::string plan_as_bar(const PiReport& report, const PiSettings& settings);

// A planet type word, after its system's name once the report covers two or
// more systems. Plain text.
std::string pi_type_label(const PiReport& report, size_t system_index, std::string_view planet_type);

// One layout block per planet type with a chain: its best chain's diagram and steps.
std::string layouts_section(const PiReport& report, const PiSettings& settings);

struct PilotRows {
    std::string rows;
    double slot_total = 0;   // the slot figures of the pilots with a command centre level
};
// The "Your pilots" rows, each pilot's slots valued at `best_a_day`.
PilotRows pilot_rows(const PiReport& report, double best_a_day);

// One row per chain of every planet type, best first, with its layout folded away.
std::string chain_rows(const PiReport& report, const PiSettings& settings);

// The three closing sections, "How to lay it out", "Your pilots" and "Every
// chain by planet type", one after the other.
std::string closing_sections(const PiReport& report, const PiSettings& settings);

}  // namespace vantrel::app
