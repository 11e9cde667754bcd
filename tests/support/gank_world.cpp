/*
 * Runs the gank watch against a loopback ESI that keeps state. The constructor points the
 * configuration at the fake, swaps in the clock, notifier and empire-space hooks, writes the star
 * map and registers the shared routes; serve_owner() adds the contact routes owner by owner.
 * Contact writes change lists_ and later reads page through the same lists, so a test sees what
 * its rounds did. mu_ guards what the contact and affiliation routes and the hooks share with the
 * test. The destructor stops the fake before it takes the hooks back.
 */
#include "tests/support/gank_world.hpp"

#include "app/gankwatch/gank_affiliations.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/live_feed.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "base/result.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/storage/config.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <stdexcept>

namespace vantrel::test {

namespace json = boost::json;

namespace {

constexpr size_t kContactsPerPage = 100;
// ESI's names route knows none of these.
constexpr int64_t kFirstNamelessId = 89000000, kLastNamelessId = 89999999;

// Writes the star map as INSERT statements. Each link between two systems is one gate row with the
// lower id first, such as (30000001, 30000002) for Hub and L2.
std::string universe_rows() {
    std::string rows =
        "INSERT INTO regions VALUES (10000001, 'Home Region'), (10000002, 'Star Region'), (10000003, 'Low Region');"
        "INSERT INTO systems VALUES";
    auto add = [&](int64_t id, std::string_view name, int64_t region, double security) {
        // The separator is read off the text so far: a space straight after VALUES, a comma after
        // any row.
        rows += fmt::format("{}({}, '{}', 20000001, {}, {}, NULL)", rows.ends_with("VALUES") ? " " : ", ", id, name,
                            region, security);
    };
    add(kHub, "Hub", kHubRegion, 0.9);
    // The number in the name comes from the id: 30000002 - 30000001 + 1 gives "L2".
    for (int64_t id = kL2; id <= kL5; ++id) add(id, fmt::format("L{}", id - kHub + 1), kHubRegion, 0.6);
    for (int64_t i = 0; i < kStarCount; ++i) add(kStarFirst + i, fmt::format("Star {}", i + 1), kStarRegion, 0.5);
    add(kLowSec, "Lowsec", 10000003, 0.3);
    add(kBeyond, "Beyond", 10000003, 0.8);
    rows += "; INSERT INTO gates VALUES";
    std::vector<std::string> gates;
    for (int64_t id = kL2; id <= kL5; ++id) gates.push_back(fmt::format("({}, {})", id - 1, id));
    for (int64_t i = 0; i < kStarCount; ++i) gates.push_back(fmt::format("({}, {})", kHub, kStarFirst + i));
    gates.push_back(fmt::format("({}, {})", kHub, kLowSec));
    gates.push_back(fmt::format("({}, {})", kLowSec, kBeyond));
    rows += fmt::format(" {};", fmt::join(gates, ", "));
    return rows;
}

// The query's pairs, undecoded (the values here are digits and "-").
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        // With no '&' left, npos makes substr take the rest and the break below ends the walk.
        // "page=2&x" gives ("page", "2") and ("x", "").
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        out.emplace_back(std::string(pair.substr(0, eq)), eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

std::string ids_text(const std::vector<int64_t>& ids) {
    if (ids.size() > 3) return fmt::format("[{} ids]", ids.size());
    return fmt::format("[{}]", fmt::join(ids, ","));
}

// Runs at both ends of a world's life, so that replies remembered from one test can't stand in for
// requests to the next test's fake.
void forget_replies() {
    core::close_reply_store_for_tests();
    core::reply_memory().clear();
    reset_shutdown_for_tests();
}

void reset_watch() {
    app::reset_gank_target_caches_for_tests();
    app::reset_affiliation_cache_for_tests();
    app::reset_live_feed_for_tests();
    app::reset_universe_map_for_tests();
}

}  // namespace

GankWorld::GankWorld(TempHome::Sealing sealing) : env(sealing) {
    env.home.set_env("EVE_CONTACT", "pilot@example.com");
    env.home.set_env("VANTREL_ESI_BASE", esi.base_url());
    // GankTestEnv reset the configuration before these two variables were set, so it has to be
    // reset again.
    core::reset_config_for_tests();
    forget_replies();
    // ESI and the gank watch read one clock. ESI's waits move it through advance(), not through
    // sleep(), which the gank watch's own waits use.
    previous_esi_clock_ = core::set_esi_clock({[this] { return env.clock.now(); }, [this](double s) { env.clock.advance(s); }});
    reset_watch();
    previous_notifier_ = app::set_gank_notifier([this](std::string_view title, std::string_view body, std::string_view sound) {
        std::lock_guard hold(mu_);
        notices_.push_back({std::string(title), std::string(body), std::string(sound)});
    });
    previous_check_ = app::set_empire_space_check([this] {
        std::lock_guard hold(mu_);
        return in_empire_;
    });
    write_installed_universe(universe_rows());
    esi.on("POST", "/characters/affiliation", [this](const FakeRequest& r) { return affiliation_reply(r); });
    esi.on("POST", "/universe/names", [this](const FakeRequest& r) { return names_reply(r); });
}

GankWorld::~GankWorld() {
    // Stopped first because its handlers use the private members. Those are declared after esi and
    // so destroyed before it, and a handler still running by then would read dead lists.
    esi.stop();
    app::set_empire_space_check(previous_check_);
    app::set_gank_notifier(previous_notifier_);
    core::set_esi_clock(previous_esi_clock_);
    reset_watch();
    forget_replies();
}

std::vector<std::string> GankWorld::contact_scopes() {
    return {"esi-characters.read_contacts.v1", "esi-characters.write_contacts.v1"};
}

domain::Cfg GankWorld::watching() const {
    domain::Cfg cfg;
    cfg.enabled = true;
    cfg.center = "Hub";
    cfg.jumps = 1;
    cfg.alert_jumps = 3;
    return cfg;
}

void GankWorld::save_cfg(const domain::Cfg& cfg) { MUST(app::gank_cfg_save(cfg)); }

domain::State GankWorld::state() const { return MUST(app::gank_state_read_current()); }

void GankWorld::put_state(const domain::State& state) { MUST(app::gank_state_write(core::db_path(), state)); }

// The pilot is saved before the reference is returned, so a change made through it reaches the
// characters file only with the next save_pilots().
core::Character& GankWorld::add_pilot(int64_t id, std::string name, std::vector<std::string> scopes) {
    core::Character& c = pilots_[id] = pilot_record(id, std::move(name));
    c.scopes = std::move(scopes);
    set_affiliation(id, kPilotCorp, kPilotAlliance);
    serve_owner(fmt::format("characters/{}", id));
    save_pilots();
    return c;
}

// Writes all of pilots_ each time. A failure throws, so a test can't go on with pilots the file
// doesn't hold.
void GankWorld::save_pilots() {
    auto written = core::write_character_records(core::config()->characters_file, pilots_);
    if (!written) throw std::runtime_error(written.error().text());
}

void GankWorld::set_affiliation(int64_t id, int64_t corporation, int64_t alliance) {
    std::lock_guard hold(mu_);
    affiliations_[id] = {corporation, alliance};
    // Setting an answer undoes an earlier leave_out_affiliation() for the id.
    unanswered_.erase(id);
}

void GankWorld::leave_out_affiliation(int64_t id) {
    std::lock_guard hold(mu_);
    unanswered_.insert(id);
}

void GankWorld::set_contacts(const std::string& owner, std::map<int64_t, double> contacts) {
    {
        // The lock covers just the list and is released before serve_owner() calls into the fake,
        // whose contact handlers take mu_ themselves.
        std::lock_guard hold(mu_);
        lists_[owner] = std::move(contacts);
    }
    serve_owner(owner);
}

std::map<int64_t, double> GankWorld::contacts(const std::string& owner) const {
    std::lock_guard hold(mu_);
    auto it = lists_.find(owner);
    return it == lists_.end() ? std::map<int64_t, double>{} : it->second;
}

void GankWorld::fail_contacts(const std::string& owner, int status) {
    {
        std::lock_guard hold(mu_);
        // set_contacts() changes the list behind this status but doesn't lift it.
        failing_lists_[owner] = status;
    }
    serve_owner(owner);
}

void GankWorld::delay_next_read(const std::string& owner, std::chrono::milliseconds wait) {
    std::lock_guard hold(mu_);
    // One wait is kept per owner; a second call before the read replaces the first.
    delays_[owner] = wait;
}

void GankWorld::fail_write(const std::string& method, int nth, int status) {
    std::lock_guard hold(mu_);
    // nth counts the method's writes across all owners since the world was made, and
    // clear_writes() doesn't restart it: after two POSTs the next one is nth = 3.
    rules_.push_back({method, nth, status});
}

std::vector<std::string> GankWorld::writes() const {
    std::lock_guard hold(mu_);
    return writes_;
}

void GankWorld::clear_writes() {
    std::lock_guard hold(mu_);
    writes_.clear();
}

void GankWorld::serve_killmail(int64_t id, std::string_view hash, std::string body) {
    esi.reply("GET", fmt::format("/killmails/{}/{}", id, hash), FakeReply::json(200, std::move(body)));
}

std::string GankWorld::ago(double seconds) const { return app::format_unix_time(env.clock.now() - seconds); }

void GankWorld::store_kill(const domain::GankKill& kill) { (void)app::insert_gank_kills(std::span(&kill, 1)); }

std::vector<Notice> GankWorld::notices() const {
    std::lock_guard hold(mu_);
    return notices_;
}

void GankWorld::set_in_empire_space(bool yes) {
    std::lock_guard hold(mu_);
    in_empire_ = yes;
}

void GankWorld::serve_owner(const std::string& owner) {
    const std::string path = "/" + owner + "/contacts";
    // The owner is captured by copy, since the route is used after this call has returned.
    esi.on("GET", path, [this, owner](const FakeRequest& r) { return contacts_reply(owner, r); });
    for (const char* method : {"POST", "PUT", "DELETE"})
        esi.on(method, path, [this, owner](const FakeRequest& r) { return write_reply(owner, r); });
}

FakeReply GankWorld::contacts_reply(const std::string& owner, const FakeRequest& r) {
    std::lock_guard hold(mu_);
    if (auto failing = failing_lists_.find(owner); failing != failing_lists_.end())
        return esi_error(failing->second, "contacts unavailable");
    // An owner with no list yet gets an empty one here, so a new pilot answers with no contacts
    // instead of an error.
    const auto& list = lists_[owner];
    size_t page = 1;
    for (const auto& [name, value] : query_pairs(r.query))
        if (name == "page") page = std::stoul(value);
    // Rounds up, and an empty list still has one page: 0 and 100 contacts give 1, 101 give 2.
    const size_t pages = std::max<size_t>(1, (list.size() + kContactsPerPage - 1) / kContactsPerPage);
    json::array body;
    size_t at = 0;
    for (const auto& [id, standing] : list) {
        // The count goes up for skipped contacts too. The 101st contact in id order has at = 100,
        // so 100 / 100 + 1 puts it on page 2; a page past the end comes back empty.
        if (at++ / kContactsPerPage + 1 != page) continue;
        json::object contact;
        contact["contact_id"] = id;
        contact["contact_type"] = "character";
        contact["standing"] = standing;
        body.push_back(std::move(contact));
    }
    // Expired at once, so each round reads the list as it stands.
    FakeReply reply = FakeReply::json(200, json::serialize(body))
                          .with_header("X-Pages", std::to_string(pages))
                          .with_header("Expires", "Thu, 01 Jan 1970 00:00:01 GMT");
    if (auto wait = delays_.find(owner); wait != delays_.end()) {
        // Used up by this one read, whichever page it asks for. A failing list has returned above
        // and leaves the wait pending.
        reply.delay = wait->second;
        delays_.erase(wait);
    }
    return reply;
}

// DELETE carries its ids in the query; POST and PUT carry them as a JSON array in the body, with
// the standing in the query.
FakeReply GankWorld::write_reply(const std::string& owner, const FakeRequest& r) {
    std::lock_guard hold(mu_);
    std::vector<int64_t> ids;
    std::string standing;
    for (const auto& [name, value] : query_pairs(r.query)) {
        if (name == "contact_ids") ids.push_back(std::stoll(value));
        if (name == "standing") standing = value;
    }
    if (r.method != "DELETE") {
        const json::value body = json::parse(r.body);
        for (const auto& v : body.as_array()) ids.push_back(v.to_number<int64_t>());
    }
    // Logged before the rules are looked at, so a refused write shows in writes() too.
    writes_.push_back(r.method == "DELETE" ? fmt::format("DELETE {} {}", owner, ids_text(ids))
                                           : fmt::format("{} {} standing={} {}", r.method, owner, standing, ids_text(ids)));
    // Refused writes count as well: with a rule for the first POST, a retry is the second and goes
    // through unless another rule names it. A refusal returns before the list is touched.
    const int nth = ++sent_[r.method];
    for (const Rule& rule : rules_)
        if (rule.method == r.method && rule.nth == nth) return esi_error(rule.status, "refused");
    auto& list = lists_[owner];
    for (int64_t id : ids) {
        // POST adds a contact or overwrites its standing, while PUT changes only ids already on
        // the list. A PUT for an unlisted id is passed over and still answers 204.
        if (r.method == "DELETE") list.erase(id);
        else if (r.method == "POST" || list.contains(id)) list[id] = std::stod(standing);
    }
    if (r.method == "POST") return FakeReply::json(201, fmt::format("[{}]", fmt::join(ids, ",")));
    return FakeReply::text(204, "");
}

FakeReply GankWorld::affiliation_reply(const FakeRequest& r) {
    std::lock_guard hold(mu_);
    json::array body;
    const json::value asked = json::parse(r.body);
    for (const auto& v : asked.as_array()) {
        const int64_t id = v.to_number<int64_t>();
        // The id is missing from an otherwise good answer; the request itself doesn't fail.
        if (unanswered_.contains(id)) continue;
        auto it = affiliations_.find(id);
        // For an id never set, 91000001 % 100000 = 1 gives corporation 98100001. Alliance 0 stands
        // for none, and the field is then left out.
        const auto [corporation, alliance] =
            it != affiliations_.end() ? it->second : std::pair<int64_t, int64_t>{98100000 + id % 100000, 0};
        json::object a;
        a["character_id"] = id;
        a["corporation_id"] = corporation;
        if (alliance) a["alliance_id"] = alliance;
        body.push_back(std::move(a));
    }
    return FakeReply::json(200, json::serialize(body));
}

// Takes no lock, as the answer depends on nothing but the request.
FakeReply GankWorld::names_reply(const FakeRequest& r) {
    json::array body;
    const json::value asked = json::parse(r.body);
    for (const auto& v : asked.as_array()) {
        const int64_t id = v.to_number<int64_t>();
        // One nameless id fails the whole batch, so the names of the other ids in it go unanswered
        // too.
        if (id >= kFirstNamelessId && id <= kLastNamelessId) return esi_error(404, "Ensure all IDs are valid before resolving.");
        json::object n;
        n["id"] = id;
        n["name"] = fmt::format("Pilot {}", id);
        n["category"] = "character";
        body.push_back(std::move(n));
    }
    return FakeReply::json(200, json::serialize(body));
}

}  // namespace vantrel::test
