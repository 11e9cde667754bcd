// What pages, jobs and commands call to talk to ESI: one read, whole lists read
// page by page (in order, or with worker threads for the long market books), the
// senders that change something in the game (POST, PUT, DELETE), the readers
// that prefer a stored reply, and the name lookup that works round unknown ids.
#pragma once
#include "core/esi/esi_client.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::core {

// ---------------------------------------------------------------- reads

// The JSON of esi_fetch, headers dropped.
EsiResult<boost::json::value> esi_get(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// Every page of a list route, one after the other: the first page's reply with
// its JSON replaced by all pages' elements in page order. A first page that is
// not an array, or has no X-Pages of 2 or more, comes back as it came.
EsiResult<EsiReply> esi_get_pages(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// esi_get_pages without the headers.
EsiResult<boost::json::value> esi_get_paged(const EsiClient& client, std::string_view path,
                                            const QueryPairs& query = {});

// Whether esi_get_pages would answer from memory now, with no request and no
// reply past its expiry: the first page and every page it announces are held fresh.
bool esi_pages_held(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// As esi_get_paged, with pages 2 onwards shared out between `workers` threads
// (at least 1, never more than the pages left). Only the first page is read on
// the caller's thread and so reports to its request tracker; the workers carry
// none, so they never serve a stored reply past its expiry or fall back to one.
// They do carry the caller's ESI deadline. A failing page fails the read with
// its own error (the first worker's, in the order they were started, when
// several fail), and once one has failed no worker takes another page.
EsiResult<boost::json::value> esi_get_pages_parallel(const EsiClient& client, std::string_view path,
                                                     const QueryPairs& query, size_t workers);

// Joins list pages into one array, the first page's elements first. Elements
// are moved, not copied, out of pages parsed into their own arenas: the result
// keeps those arenas alive for as long as it lives.
boost::json::value esi_join_pages(boost::json::value first, std::vector<boost::json::value> rest);

// ---------------------------------------------------------------- senders
//
// Senders talk to ESI directly: no stored replies, no tracker, no fallback.
// Their result is nothing for a reply without a body (204, or any 2xx with an
// empty body: the change was made), else the reply's JSON.

using EsiSent = std::optional<boost::json::value>;

// A POST of `body`. With `once`, a 502/503/504 or a lost connection is not
// repeated: the change may have been made, and mail must not go out twice.
EsiResult<EsiSent> esi_send_json(const EsiClient& client, std::string_view path, const boost::json::value& body,
                                 const QueryPairs& query, bool once);
// For lookups that may safely be asked twice ("/universe/ids", "/universe/names").
EsiResult<EsiSent> esi_post_json(const EsiClient& client, std::string_view path, const boost::json::value& body,
                                 const QueryPairs& query = {});
// For changes that must not be sent twice (mail, fittings, fleet invites, waypoints).
EsiResult<EsiSent> esi_post_json_once(const EsiClient& client, std::string_view path,
                                      const boost::json::value& body, const QueryPairs& query = {});
EsiResult<EsiSent> esi_put_json(const EsiClient& client, std::string_view path, const boost::json::value& body,
                                const QueryPairs& query = {});
// Any JSON the reply carries is read (a body that is not JSON fails) and dropped.
EsiResult<void> esi_delete(const EsiClient& client, std::string_view path, const QueryPairs& query = {});

// The final reply of a sender: 4xx/5xx fail with the whole body as detail; a
// 2xx without a body is nothing; anything else must be JSON.
EsiResult<EsiSent> esi_read_reply(const HttpResponse& reply, std::string_view path);

// ---------------------------------------------------------------- stored first

// The stored reply of a route (no query) whatever its age, without a request or
// a note to the tracker; esi_get when nothing is stored.
EsiResult<boost::json::value> esi_get_prefer_stored(const EsiClient& client, std::string_view path);
// Whether a reply of the route is stored (a kept route's row on disk is brought
// into the reply memory on the way).
bool esi_has_stored_reply(const EsiClient& client, std::string_view path);

// ---------------------------------------------------------------- names

// Adds the names of `ids` to `names` through POST /universe/names. ESI refuses
// the whole list with 404 when one id is unknown, so such a list is halved until
// the unknown ids stand alone and get no name.
EsiResult<void> esi_universe_names(const EsiClient& client, std::span<const int64_t> ids,
                                   std::map<int64_t, std::string>& names);

}  // namespace vantrel::core
