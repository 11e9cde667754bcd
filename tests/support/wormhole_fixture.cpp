/*
 * Collects systems, gates and wormhole types through chained calls, then turns them into either a
 * UniverseMap or SQL inserts. Both outputs read the same three vectors and leave them unchanged,
 * so one fixture can feed a rule test and a database with the same map. Separate helpers make a
 * wormhole link and print a Sig.
 */
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>

namespace vantrel::domain::wormhole {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Sig's own namespace.
void PrintTo(const Sig& s, std::ostream* out) {
    *out << fmt::format("Sig{{{}, {}, {}, {}, {}, {}, {}}}", s.sig_id, s.group, s.name, s.signal, s.code, s.note,
                        s.missing ? "missing" : "present");
}

}  // namespace vantrel::domain::wormhole

namespace vantrel::test {

namespace wh = domain::wormhole;

MapFixture& MapFixture::wormhole(int64_t id, int32_t wh_class, std::string name) {
    return system(id, -1.0, wh_class, std::move(name));
}
MapFixture& MapFixture::high_sec(int64_t id, std::string name) { return system(id, 0.9, 7, std::move(name)); }
MapFixture& MapFixture::low_sec(int64_t id, std::string name) { return system(id, 0.3, 8, std::move(name)); }
MapFixture& MapFixture::null_sec(int64_t id, std::string name) { return system(id, -0.3, 9, std::move(name)); }

// All systems share one constellation and one region; the region id must match the row sql()
// writes. An empty name becomes "S" and the id, so 42 is named "S42".
MapFixture& MapFixture::system(int64_t id, double security, std::optional<int32_t> wh_class, std::string name) {
    if (name.empty()) name = "S" + std::to_string(id);
    systems_.push_back({id, std::move(name), 20000001, 10000001, "Region", security, wh_class});
    return *this;
}

MapFixture& MapFixture::gate(int64_t a, int64_t b) {
    gates_.emplace_back(a, b);
    return *this;
}

MapFixture& MapFixture::gate_line(const std::vector<int64_t>& ids) {
    // Joins neighbours only: {1, 2, 3} gives 1-2 and 2-3. Fewer than two ids add nothing.
    for (size_t i = 1; i < ids.size(); ++i) gates_.emplace_back(ids[i - 1], ids[i]);
    return *this;
}

MapFixture& MapFixture::wh_type(wh::WhType type) {
    types_.push_back(std::move(type));
    return *this;
}

wh::UniverseMap MapFixture::build() const { return wh::build_universe_map(systems_, gates_, types_); }

namespace {

// Unquoted text for an SQL value, so it suits numbers only.
template <class T>
std::string or_null(const std::optional<T>& v) {
    return v ? fmt::format("{}", *v) : "NULL";
}

}  // namespace

std::string MapFixture::sql() const {
    std::string out = "INSERT INTO regions VALUES (10000001, 'Region');";
    // Names go between the quotes as they stand, so a fixture name must not contain a single
    // quote.
    for (const wh::MapSystem& s : systems_)
        out += fmt::format("INSERT INTO systems VALUES ({}, '{}', {}, {}, {}, {});", s.id, s.name, s.constellation_id,
                           s.region_id, s.security, or_null(s.wh_class));
    // OR IGNORE lets a test name the same gate twice, as overlapping gate lines do.
    for (const auto& [a, b] : gates_) out += fmt::format("INSERT OR IGNORE INTO gates VALUES ({}, {});", a, b);
    for (const wh::WhType& t : types_)
        out += fmt::format("INSERT INTO wh_types VALUES ('{}', {}, {}, {}, {}, {}, NULL);", t.code, t.type_id,
                           or_null(t.target_class), or_null(t.lifetime_min), or_null(t.total_mass),
                           or_null(t.jump_mass));
    return out;
}

// Fields not set here keep Link's defaults; a test changes them on the returned copy.
wh::Link hole(int64_t a, int64_t b, double seen) {
    wh::Link l;
    l.a = a;
    l.b = b;
    l.kind = std::string(wh::kWormholeKind);
    l.first_seen = seen;
    l.last_seen = seen;
    return l;
}

}  // namespace vantrel::test
