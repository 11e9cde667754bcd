// Small universe maps and chain links built in code for the chain rule tests:
// systems by kind of space, gate lines, and links with the fields a case sets;
// the same maps as universe.db rows for the stores and the tracker; Sigs printed
// field by field in failures.
#pragma once
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain::wormhole {

// Failures print the fields rather than the bytes.
void PrintTo(const Sig& sig, std::ostream* out);

}  // namespace vantrel::domain::wormhole

namespace vantrel::test {

// Builds a UniverseMap: each system named "S{id}" unless a name is given.
class MapFixture {
public:
    MapFixture& wormhole(int64_t id, int32_t wh_class = 3, std::string name = {});
    MapFixture& high_sec(int64_t id, std::string name = {});   // security 0.9
    MapFixture& low_sec(int64_t id, std::string name = {});    // 0.3
    MapFixture& null_sec(int64_t id, std::string name = {});   // -0.3
    MapFixture& system(int64_t id, double security, std::optional<int32_t> wh_class, std::string name = {});
    MapFixture& gate(int64_t a, int64_t b);
    // Gates first-second-...-last in a line.
    MapFixture& gate_line(const std::vector<int64_t>& ids);
    MapFixture& wh_type(domain::wormhole::WhType type);

    domain::wormhole::UniverseMap build() const;
    // The same map as INSERT statements into universe.db's tables, for tests
    // that load it through the universe map loader (write_installed_universe).
    std::string sql() const;

private:
    std::vector<domain::wormhole::MapSystem> systems_;
    std::vector<std::pair<int64_t, int64_t>> gates_;
    std::vector<domain::wormhole::WhType> types_;
};

// An unmarked wormhole link first and last seen at `seen` with a day to live,
// stored the way round it is given.
domain::wormhole::Link hole(int64_t a, int64_t b, double seen = 1'000'000);

}  // namespace vantrel::test
