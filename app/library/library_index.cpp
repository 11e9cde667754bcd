/*
 * Keeps one shared index of the library's names, built from the stored lists text. library_index
 * loads it on first need: load_index fetches the text, build_library_index parses it, and
 * index_section feeds each section's names and aliases to LibraryIndex::add. Callers hold the
 * index through a shared pointer to const, so replacing it leaves their copy intact. A change
 * counter lets them notice a new index without taking the lock.
 */
#include "app/library/library_index.hpp"

#include "app/library/library_store.hpp"
#include "app/pagekit/page_clock.hpp"
#include "base/json_util.hpp"
#include "base/siphash.hpp"
#include "base/utf8.hpp"
#include "core/db/fault_point.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <atomic>
#include <algorithm>
#include <mutex>

namespace vantrel::app {

namespace {

namespace json = boost::json;

// Above Boost.JSON's default of 32, so more deeply nested lists still parse.
constexpr size_t kListsJsonDepth = 128;
constexpr double kLoadSpacingSeconds = 2.0;

// A missing element and one that isn't a string both give null, so callers need a single check.
const json::string* element_string(const json::array& entry, size_t at) {
    return at < entry.size() ? entry[at].if_string() : nullptr;
}

std::string_view view(const json::string& s) { return {s.data(), s.size()}; }

std::vector<GasLine> gas_lines(const json::array& entry) {
    std::vector<GasLine> out;
    const json::array* contents =
        kSiteContentsElement < entry.size() ? entry[kSiteContentsElement].if_array() : nullptr;
    if (!contents) return out;
    for (const json::value& line : *contents) {
        const json::array* pair = line.if_array();
        // Malformed lines are skipped one by one: of ["A", 500], ["B"] and [3, 4], only A with 500
        // is kept.
        if (!pair || pair->size() < 2 || !(*pair)[0].is_string()) continue;
        auto units = json_opt_i64((*pair)[1]);
        if (!units) continue;
        out.emplace_back(std::string(view((*pair)[0].get_string())), *units);
    }
    return out;
}

void index_section(LibraryIndex& index, uint8_t section, const json::array& entries) {
    const LibrarySection& s = kLibrarySections[section];
    const bool missions = s.key == "missions";
    for (const json::value& value : entries) {
        const json::array* entry = value.if_array();
        if (!entry) continue;
        // A mission's id stands at its own position, while other sections have it in element 0. An
        // entry without a text id is skipped, as there would be nothing to link to.
        const json::string* id = element_string(*entry, missions ? kMissionIdElement : 0);
        if (!id) continue;
        if (const json::string* name = element_string(*entry, 0); name && !name->empty())
            index.add(section, unicode_lower(view(*name)), view(*id));
        // The alias leads to the same id as the name, and is added even when the name is empty.
        if (s.alias)
            if (const json::string* alias = element_string(*entry, *s.alias); alias && !alias->empty())
                index.add(section, unicode_lower(view(*alias)), view(*id));
        if (s.key == "sites") {
            const json::string* kind = element_string(*entry, kSiteKindElement);
            // Keyed by the lower-case id, not the name. A later site with the same id replaces the
            // earlier one, unlike in add, where the first stays.
            if (kind && view(*kind) == kGasSiteKind)
                index.gas_sites.insert_or_assign(unicode_lower(view(*id)), gas_lines(*entry));
        }
    }
}

struct Slot {
    std::mutex lock;   // held through a whole load, so concurrent callers wait for it
    std::shared_ptr<const LibraryIndex> index;
    std::mutex attempt_lock;   // always taken inside `lock`
    // In page_now seconds. At 0, the first attempt goes through for any clock reading of 2 or
    // more.
    double last_attempt = 0;
};

std::atomic<uint64_t> g_index_changes{0};

Slot& slot() {
    static Slot s;
    return s;
}

std::shared_ptr<const LibraryIndex> load_index() {
    // A test may hold the load here to show that callers wait for it.
    if (!core::fault_point("library:index-load")) return nullptr;
    auto db = open_library_db();
    if (!db) return nullptr;
    std::optional<std::string> lists = library_kept_text(*db, kKeptLists);
    // Closed before the parsing below, so the connection isn't held while the index is built.
    db->close();
    if (!lists) return nullptr;
    return build_library_index(std::move(*lists));
}

}  // namespace

const LibraryLink* LibraryIndex::find(std::string_view section, std::string_view lower_name) const {
    for (size_t s = 0; s < kLibrarySections.size(); ++s) {
        if (kLibrarySections[s].key != section) continue;
        // An exact match, so the caller must pass the name already lowered. The pointer returned
        // leads into links and holds only as long as the index.
        auto it = by_section_[s].find(lower_name);
        return it == by_section_[s].end() ? nullptr : &links[it->second];
    }
    return nullptr;
}

void LibraryIndex::add(uint8_t section, std::string name, std::string_view id) {
    auto& probe = by_section_[section];
    // The first entry with a name keeps it within its section; the same name in another section is
    // separate.
    if (probe.contains(name)) return;
    // Takes the size before the pushes: with 7 links so far, the new one is number 7. names and
    // links grow together, so a position in one is valid in the other.
    probe.emplace(name, static_cast<uint32_t>(links.size()));
    names.push_back(std::move(name));
    links.push_back({section, std::string(id)});
}

std::string library_version(std::string_view lists) {
    std::string bytes;
    bytes.reserve(lists.size() + 1);
    bytes.append(lists);
    bytes.push_back('\xFF');
    return fmt::format("{:x}", siphash13(0, 0, bytes));
}

std::shared_ptr<const LibraryIndex> build_library_index(std::string lists) {
    auto index = std::make_shared<LibraryIndex>();
    // Must come before lists is moved into the index at the end.
    index->version = library_version(lists);
    {
        // The parsed text lives only while the index is built: one arena, freed at once.
        json::monotonic_resource arena;
        json::parse_options options;
        options.max_depth = kListsJsonDepth;
        json::error_code ec;
        // Declared after the arena and so destroyed before it. What the index keeps from it is
        // copied into its own strings.
        json::value parsed = json::parse(lists, ec, &arena, options);
        // Text that doesn't parse to an object still gives an index, with its version and text but
        // no links.
        if (!ec && parsed.is_object()) {
            const json::object& top = parsed.get_object();
            for (size_t s = 0; s < kLibrarySections.size(); ++s) {
                const json::value* member = top.if_contains(kLibrarySections[s].key);
                if (member && member->is_array()) index_section(*index, static_cast<uint8_t>(s), member->get_array());
            }
        }
    }
    // Built only once all sections have added their names.
    index->search = KeySearch(index->names);
    index->lists = std::move(lists);
    return index;
}

std::shared_ptr<const LibraryIndex> library_index() {
    Slot& s = slot();
    std::scoped_lock hold(s.lock);
    if (s.index) return s.index;
    {
        const double now = std::max(page_now(), 0.0);
        std::scoped_lock attempt(s.attempt_lock);
        // After an attempt at 100.0 that failed, callers get null without touching the database
        // until 102.0, when the next one tries again.
        if (now - s.last_attempt < kLoadSpacingSeconds) return nullptr;
        s.last_attempt = now;
    }
    s.index = load_index();
    // A failed load leaves the counter alone. The release here pairs with the acquire in
    // library_index_generation.
    if (s.index) g_index_changes.fetch_add(1, std::memory_order_release);
    return s.index;
}

uint64_t library_index_generation() { return g_index_changes.load(std::memory_order_acquire); }

void put_library_index(std::shared_ptr<const LibraryIndex> index) {
    std::shared_ptr<const LibraryIndex> old;
    {
        std::scoped_lock hold(slot().lock);
        old = std::exchange(slot().index, std::move(index));
        g_index_changes.fetch_add(1, std::memory_order_release);
    }
    // `old` goes here, outside the lock, when nobody else holds it.
}

void reset_library_index_for_tests() {
    Slot& s = slot();
    // Declared before the locks, so it is destroyed after they are released.
    std::shared_ptr<const LibraryIndex> old;
    std::scoped_lock hold(s.lock, s.attempt_lock);
    old = std::exchange(s.index, nullptr);
    // Clears the spacing, so the next call needn't wait out an earlier attempt.
    s.last_attempt = 0;
    g_index_changes.fetch_add(1, std::memory_order_release);
}

}  // namespace vantrel::app
