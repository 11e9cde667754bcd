// A small planetary-industry report for page tests: two pilots, three planets in
// Jita and Amarr, a planned colony for each planet and the static names they use.
#pragma once
#include "app/planetary/pi_records.hpp"
#include "app/planetary/pi_report.hpp"

#include <cstddef>
#include <string>

namespace vantrel::test {

inline constexpr int64_t kAva = 1, kBo = 2;
inline constexpr int64_t kJitaI = 101, kJitaII = 102, kAmarrIII = 201;
inline constexpr int64_t kBacteria = 2393, kWater = 3645, kMicroorganisms = 2073, kAqueous = 2268;
inline constexpr int64_t kBacteriaSchematic = 121, kWaterSchematic = 126;

// Ava (3 colonies allowed, 2 held) plans Jita I and II; Bo (2 allowed, none held)
// plans Jita II and Amarr III. Scanned 2024-03-05 in 12 s.
app::PiReport pi_fixture_report();

// A planned single-planet colony making `product` for `sells` a day before its
// export tax `tax` a day, for tests of the money figures.
app::PlannedColony valued_colony(size_t pilot, size_t planet, std::string product, double sells, double tax);

// Ava's colonies as read: Jita I under plan with a factory short, Jita II making
// the wrong product.
app::CheckState pi_fixture_colonies(double read_at);

}  // namespace vantrel::test
