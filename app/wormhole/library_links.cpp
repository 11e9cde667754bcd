/*
 * Holds one process-wide set of Library callbacks and passes the map's questions on to it. A set
 * is replaced whole and not changed in place, so a question already under way finishes on the set
 * it started with.
 */
#include "app/wormhole/library_links.hpp"

#include "app/pagekit/format.hpp"

#include <memory>
#include <mutex>

namespace vantrel::app {

namespace {

struct Slot {
    std::mutex lock;
    // Starts as an empty set and not as null, so the handle can be dereferenced without a test.
    std::shared_ptr<const LibraryLinks> links = std::make_shared<const LibraryLinks>();
};

Slot& slot() {
    static Slot s;
    return s;
}

// A copy of the handle, so the Library's answer runs with no lock held.
std::shared_ptr<const LibraryLinks> current() {
    std::scoped_lock hold(slot().lock);
    return slot().links;
}

}  // namespace

LibraryLinks set_library_links(LibraryLinks links) {
    auto next = std::make_shared<const LibraryLinks>(std::move(links));
    // Declared outside the block so that the old set is copied, and perhaps destroyed, after the
    // lock is released.
    std::shared_ptr<const LibraryLinks> previous;
    {
        std::scoped_lock hold(slot().lock);
        previous = std::exchange(slot().links, std::move(next));
    }
    return *previous;
}

std::optional<std::string> library_lookup(std::string_view section, std::string_view name) {
    auto links = current();
    if (!links->lookup) return std::nullopt;
    return links->lookup(section, name);
}

std::string library_link_or_text(std::string_view section, std::string_view label) {
    auto links = current();
    if (!links->link_or_text) return html_escape(label);
    return links->link_or_text(section, label);
}

std::optional<std::vector<SiteGas>> library_index_lookup(std::string_view site) {
    auto links = current();
    if (!links->index_lookup) return std::nullopt;
    return links->index_lookup(site);
}

}  // namespace vantrel::app
