/*
 * Makes canned character and universe replies and registers them on an HttpFake. A test takes the
 * route map of full_pilot() or failing_pilot(), changes single entries, and passes it to
 * serve_pilot(), which puts the pilot's path in front of each suffix. serve_universe() adds the
 * name, system and structure routes that pilots share. serve_pilot() walks the map once, so a
 * route added to the map afterwards is not served.
 */
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace vantrel::test {
namespace {

namespace json = boost::json;

FakeReply ok(std::string body) { return FakeReply::json(200, std::move(body)); }

}  // namespace

// The owner hash and both tokens come from the id, so pilot 7 gets "owner-7", "refresh-7" and
// "token-7", and pilots with different ids never share one. The expiry is a Unix time in the year
// 2096.
core::Character pilot_record(int64_t id, std::string name, std::string account, std::string role) {
    core::Character c;
    c.character_id = id;
    c.name = std::move(name);
    c.owner_hash = fmt::format("owner-{}", id);
    c.refresh_token = fmt::format("refresh-{}", id);
    c.access_token = fmt::format("token-{}", id);
    c.expires_at = 4'000'000'000.0;
    c.account = std::move(account);
    c.role = std::move(role);
    return c;
}

// The text goes through the JSON serializer, so quotes in it cannot break the body.
FakeReply esi_error(int status, std::string_view text) {
    json::object o;
    o["error"] = text;
    return FakeReply::json(status, json::serialize(o));
}

// Fractions are dropped downwards: 1714998896.9 gives "2024-05-06T12:34:56Z". Flooring before the
// cast matters for negative times, which the cast alone would round towards zero. gmtime_r gives
// UTC, as the literal Z promises.
std::string esi_time(double unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(unix_seconds));
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Built on the first call and shared after that, so the reference stays valid while tests run.
// kUnknownId has to stay out of it, since a missing id is what makes the names route answer 404.
const std::map<int64_t, std::string>& esi_known_names() {
    static const std::map<int64_t, std::string> names = {
        {98000001, "Ana Holdings"},
        {99000001, "Ana Alliance"},
        {587, "Rifter"},
        {3300, "Gunnery"},
        {3327, "Spaceship Command"},
        {3413, "Power Grid Management"},
        {3436, "Drones"},
        {3402, "Science"},
        {kJitaStation, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
        {60008494, "Amarr VIII (Oris) - Emperor Family Academy"},
        {9899, "Ocular Filter - Basic"},
        {9941, "Memory Augmentation - Basic"},
    };
    return names;
}

PilotReplies full_pilot(int64_t id, double now) {
    // With a whole second as the base, each offset below is a whole second too, and esi_time()
    // loses nothing.
    now = std::floor(now);
    PilotReplies p{id, {}};
    p.routes[""] = ok(R"({"alliance_id":99000001,"birthday":"2015-03-24T11:37:00Z","bloodline_id":4,)"
                      R"("corporation_id":98000001,"description":"","gender":"female","name":"Ana Pilot",)"
                      R"("race_id":1,"security_status":1.2})");
    p.routes["/online"] = ok(R"({"last_login":"2026-01-05T10:00:00Z","last_logout":"2026-01-04T22:00:00Z",)"
                             R"("logins":4120,"online":true})");
    p.routes["/wallet"] = ok("1234567890");
    p.routes["/location"] = ok(fmt::format(R"({{"solar_system_id":{},"station_id":{}}})", kJitaSystem, kJitaStation));
    // Both backslashes of the raw string reach the JSON, where they stand for one, so the decoded
    // name is u'Ana\x27s Rifter' with its escape still in it.
    p.routes["/ship"] = ok(R"({"ship_item_id":1000000016991,"ship_name":"u'Ana\\x27s Rifter'","ship_type_id":587})");
    p.routes["/mail/labels"] = ok(R"({"labels":[{"color":"#ffffff","label_id":1,"name":"[Inbox]","unread_count":12}],)"
                                  R"("total_unread_count":12})");
    // The doubled braces are fmt's way of writing one. total_sp is set by itself and is not the
    // sum of the four skills listed.
    p.routes["/skills"] = ok(fmt::format(
        R"({{"skills":[)"
        R"({{"active_skill_level":5,"skill_id":3413,"skillpoints_in_skill":181020,"trained_skill_level":5}},)"
        R"({{"active_skill_level":4,"skill_id":3300,"skillpoints_in_skill":45255,"trained_skill_level":4}},)"
        R"({{"active_skill_level":1,"skill_id":{},"skillpoints_in_skill":250,"trained_skill_level":1}},)"
        R"({{"active_skill_level":3,"skill_id":3327,"skillpoints_in_skill":8000,"trained_skill_level":3}}],)"
        R"("total_sp":45000000,"unallocated_sp":1234567}})",
        kUnknownId));
    p.routes["/attributes"] = ok(R"({"bonus_remaps":1,"charisma":19,"intelligence":20,)"
                                 R"("last_remap_date":"2024-01-01T00:00:00Z","memory":20,"perception":24,"willpower":20})");

    json::array queue;
    // The position is the queue's length before the entry is added, so the order of the calls sets
    // it: 0 to 11 for the twelve entries below. A missing date leaves its key out instead of
    // writing null.
    auto entry = [&](int64_t skill, int level, std::optional<double> start, std::optional<double> finish) {
        json::object e{{"skill_id", skill},
                       {"finished_level", level},
                       {"queue_position", static_cast<int64_t>(queue.size())},
                       {"level_start_sp", 45255},
                       {"level_end_sp", 256000},
                       {"training_start_sp", 50000}};
        if (start) e["start_date"] = esi_time(*start);
        if (finish) e["finish_date"] = esi_time(*finish);
        queue.push_back(std::move(e));
    };
    entry(3402, 3, now - 7200, now - 3600);   // finished an hour ago
    double start = now - 3600;
    // Each entry starts where the one before it ends. The first began an hour ago and ends 1824 -
    // 9 x 180 = 204 seconds from now, so it is in training; the others follow three minutes apart.
    // Odd steps use skill 3436, even ones 3300.
    for (int i = 1; i <= 10; ++i) {
        const double finish = now + 1824 - (10 - i) * 180;   // the last ends 30.4 minutes from now
        entry(i % 2 ? 3436 : 3300, 1 + i % 5, start, finish);
        start = finish;
    }
    entry(3327, 4, std::nullopt, std::nullopt);
    p.routes["/skillqueue"] = ok(json::serialize(queue));

    // The first jump clone's name is the text "Null" with spaces around it, not a JSON null, and
    // the second has no name key at all. A reader has to cope with both.
    p.routes["/clones"] = ok(fmt::format(
        R"({{"home_location":{{"location_id":{},"location_type":"station"}},"jump_clones":[)"
        R"({{"implants":[9899,9941],"jump_clone_id":12345,"location_id":{},"location_type":"structure","name":"  Null  "}},)"
        R"({{"implants":[],"jump_clone_id":12346,"location_id":60008494,"location_type":"station"}}],)"
        R"("last_clone_jump_date":"2025-11-30T18:00:00Z"}})",
        kJitaStation, kLockedStructure));
    // The last implant is unknown to the names route, so a request for all three names gets a 404
    // although two of them are known.
    p.routes["/implants"] = ok(fmt::format("[9899,9941,{}]", kUnknownId));
    return p;
}

PilotReplies failing_pilot(int64_t id, int status) {
    PilotReplies p{id, {}};
    for (std::string_view suffix : kSummaryRoutes) p.routes[std::string(suffix)] = esi_error(status, "no");
    return p;
}

// The empty suffix gives the character's own route: for pilot 7, "" becomes "/characters/7" and
// "/wallet" becomes "/characters/7/wallet".
void serve_pilot(HttpFake& fake, const PilotReplies& pilot) {
    for (const auto& [suffix, reply] : pilot.routes)
        fake.reply("GET", fmt::format("/characters/{}{}", pilot.id, suffix), reply);
}

void serve_universe(HttpFake& fake) {
    fake.on("POST", "/universe/names", [](const FakeRequest& req) {
        boost::system::error_code ec;
        json::value ids = json::parse(req.body, ec);
        if (ec || !ids.is_array()) return esi_error(400, "Invalid body");
        json::array out;
        for (const auto& v : ids.as_array()) {
            const int64_t id = v.to_number<int64_t>();
            auto it = esi_known_names().find(id);
            // One unknown id fails the whole request, and the entries already collected are
            // dropped. For [9899, 9941, 99999999] the caller gets no names, so it must ask again
            // without the bad id to get the other two.
            if (it == esi_known_names().end()) return esi_error(404, "Ensure all IDs are valid before resolving.");
            // The category is the same for every id, stations and corporations included, so only
            // the id and name tell entries apart.
            out.push_back(json::object{{"category", "inventory_type"}, {"id", id}, {"name", it->second}});
        }
        return ok(json::serialize(out));
    });
    fake.reply("GET", fmt::format("/universe/systems/{}", kJitaSystem),
               ok(fmt::format(R"({{"constellation_id":20000020,"name":"Jita","security_status":0.9459,)"
                              R"("system_id":{}}})",
                              kJitaSystem)));
    fake.reply("GET", fmt::format("/universe/systems/{}", kBrokenSystem), esi_error(500, "Internal Server Error"));
    fake.reply("GET", fmt::format("/universe/structures/{}", kLockedStructure), esi_error(403, "Forbidden"));
}

}  // namespace vantrel::test
