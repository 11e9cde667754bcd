// The small star map of the Places tests: Jita, Perimeter, Uedama and Amarr in a
// line of gates (Uedama at 0.5), the wormhole system J100001 that no gate reaches,
// and gank kills recorded in some of them. Written into the test home's
// universe and user databases.
#pragma once
#include <cstdint>

namespace vantrel::test {

inline constexpr int64_t kPlacesJita = 30000142;
inline constexpr int64_t kPlacesPerimeter = 30000144;
inline constexpr int64_t kPlacesUedama = 30002768;
inline constexpr int64_t kPlacesAmarr = 30002187;
inline constexpr int64_t kPlacesWormhole = 31000001;

// The systems and gates; the file gets a new modification time, so tables an
// earlier test loaded are read again.
void write_places_universe();

// `count` gank kills in the system, with killmail ids from `first_id` on.
void record_ganks(int64_t system_id, int count, int64_t first_id);

}  // namespace vantrel::test
