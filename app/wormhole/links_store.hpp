// The chain's links in the user database (`wh_links`): load_links reads every
// link still alive and forgets the rest, save_link writes one link whole, and
// reload_live_links refreshes the tracker's live copy after a change. Every
// feature that shows or changes the chain goes through these three; each borrows
// a pooled connection.
#pragma once
#include "base/result.hpp"
#include "domain/wormhole/links.hpp"

#include <filesystem>

namespace vantrel::app {

using domain::wormhole::Link;
using domain::wormhole::LinkMap;

// The links alive at `now`, by pair; the rows of expired links are deleted
// after the read. Never fails: a database that can't be opened gives nothing
// (and deletes nothing), and a row that can't be read is left out and left in
// the table.
LinkMap load_links(const std::filesystem::path& db_path, double now);

// Writes the link over any row of its pair. A link marked both critical and
// reduced is stored as critical.
Status save_link(const std::filesystem::path& db_path, const Link& link);

// Puts a fresh load_links (at the chain clock's now) in place of the live
// state's links, holding the state's lock throughout so no reader sees a half
// map. Nothing happens before the tracker's first run made the state.
void reload_live_links(const std::filesystem::path& db_path);

}  // namespace vantrel::app
