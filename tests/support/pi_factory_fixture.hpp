// A small planetary-industry report for markup tests: one factory system
// ("Perimeter") with two Robotics options and two pilots sharing a gas feeder,
// one single-planet system beside it, and the settings that pick a product.
// Used by the factory-section tests and the PI layout browser test.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <cstdint>
#include <string>

namespace vantrel::test {

inline constexpr int64_t kUranium = 44, kCoolant = 9832, kRobotics = 9848, kWetware = 2876, kSupercomputers = 2312;

app::PiReport factory_report();
// A single-planet chain whose factories are the report's two schematics.
app::ChainCandidate layout_chain(std::string name);
// The factory set holds "perimeter", whose pick is `pick`; Perimeter II has its own office rate.
app::PiSettings factory_settings(int64_t pick);

// The "How to lay it out" section, open, with the report's two layout blocks
// (Ann's Barren planet and Bo & Co's Gas planet), as the PI page draws it.
std::string factory_layouts_section();

}  // namespace vantrel::test
