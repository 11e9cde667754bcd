// The Library's one way to the EVE University wiki: wiki_api_request sends one
// form POST to the wiki's MediaWiki API, paced, and tried again while the wiki
// says it is busy, and gives the reply as JSON or one failure text; the page
// readers take titles and revisions out of a reply. The Library's refresh
// builds every request and is the only caller.
#pragma once
#include "base/result.hpp"
#include "core/http/http_client.hpp"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kWikiBase = "https://wiki.eveuniversity.org";
inline constexpr std::string_view kWikiBaseVar = "VANTREL_WIKI_BASE";
inline constexpr std::string_view kWikiApiPath = "/api.php";

// Every failure of a request begins so.
inline constexpr std::string_view kWikiDidntAnswer = "The EVE University wiki didn't answer: ";
inline constexpr std::string_view kWikiBusy = "it is busy";

// Before every attempt, the first included, so no two requests start closer.
inline constexpr double kWikiPauseSeconds = 0.25;
inline constexpr int kWikiAttempts = 4;
inline constexpr std::chrono::seconds kWikiTimeLimit{40};
// A reply is read into memory whole; a longer one is refused.
inline constexpr size_t kWikiBodyLimit = size_t{64} << 20;

// The wait after a busy answer, from its retry-after (whole seconds only).
inline constexpr double kWikiRetryWait = 10;
inline constexpr double kWikiShortestWait = 5;
inline constexpr double kWikiLongestWait = 120;

// Name and value pairs in the order they are sent.
using WikiParams = std::vector<std::pair<std::string, std::string>>;

// The pairs format=json, formatversion=2, maxlag=5, then the caller's, posted
// to the API as a form. Blocks for the whole exchange, pauses (page_sleep)
// and waits included. Redirects are refused, so no reply sends the request on
// to another host.
Result<boost::json::value> wiki_api_request(const WikiParams& params);

// Seconds to wait after a busy answer: its retry-after when that is only an
// optional "+" and digits (in 64 bits), else kWikiRetryWait; then at least 5
// and at most 120.
double wiki_retry_wait(const core::HttpHeaders& headers);

// The reply's "query" → "pages" array; nullptr when either is missing or of another kind.
const boost::json::array* wiki_reply_pages(const boost::json::value& reply);

// A page object's title and its first revision; nothing when "title" is no
// text or "revisions" no array with an element.
std::optional<std::pair<std::string_view, const boost::json::value*>> wiki_page_revision(
    const boost::json::value& page);

// A revision's "revid" as a signed 64-bit integer; 0 when it is missing, no
// integer, or above the signed range.
int64_t wiki_revision_id(const boost::json::value& revision);

// One page's title and revid, when wiki_page_revision takes it.
std::optional<std::pair<std::string, int64_t>> wiki_revision_from_json(const boost::json::value& page);

using WikiRevisionList = std::vector<std::pair<std::string, int64_t>>;
using WikiRevisionMap = std::map<std::string, int64_t, std::less<>>;

// Every page of the reply's "query" → "pages" that wiki_page_revision takes,
// in reply order: appended to the list, or put in the map (a later page of
// the same title replacing the earlier). A reply without them adds nothing.
void wiki_page_revids(const boost::json::value& reply, WikiRevisionList& out);
void wiki_page_revids(const boost::json::value& reply, WikiRevisionMap& out);

// Tests: the limit of one exchange in place of 40 s; gives back the one before.
std::chrono::milliseconds set_wiki_time_limit_for_tests(std::chrono::milliseconds limit);

}  // namespace vantrel::app
