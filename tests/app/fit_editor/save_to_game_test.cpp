/*
 * Checks how a fit becomes the body EVE accepts and what the save endpoint answers. Two tests call
 * esi_fitting_body and module_charge_count directly on the loaded data. The others post to
 * /fittings/save on a served router, while a fake ESI supplies EVE's replies and logs what was
 * sent. They share three pilots with different rights and one crowded fit, full_rifter. SetUp
 * installs the universe before loading data from it, and the router is built at the first save.
 */
#include "app/fit_editor/save_to_game.hpp"

#include "app/bin/wiring.hpp"
#include "base/json_text.hpp"
#include "tests/app/fit_editor/edit_universe.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using domain::Doc;
using domain::Fitted;

constexpr int64_t kAna = 90000001;   // may save fits
constexpr int64_t kBea = 90000002;   // never allowed it
constexpr int64_t kCyd = 90000003;   // must log in again
constexpr int64_t kLauncherII = 3001;
constexpr int64_t kScourgeLight = 4001;
constexpr int64_t kCannon = 3101;
constexpr int64_t kEmp = 4101;

class SaveToGame : public FitEditorFixture {
protected:
    void SetUp() override {
        FitEditorFixture::SetUp();
        test::write_installed_universe(kEditUniverseRows);
        add_pilot(kAna, "Ana Pilot").scopes = {"esi-skills.read_skills.v1", std::string(kFittingsWriteScope)};
        add_pilot(kBea, "Bea Pilot").scopes = {"esi-skills.read_skills.v1"};
        // Cyd holds the write scope and still has to log in again, so a refusal for Cyd shows that
        // the scope alone isn't enough.
        core::Character& cyd = add_pilot(kCyd, "Cyd Pilot");
        cyd.scopes = {std::string(kFittingsWriteScope)};
        cyd.needs_relogin = true;
        save_pilots();
        data = MUST(load_fitting_data());
    }

    // Nine highs with the second empty, two launchers sharing a charge beside a
    // cargo stack of it, the ninth high past what a saved fit holds.
    static Doc full_rifter() {
        Doc doc = domain::new_fit_doc(587);
        doc.name = "  " + std::string(45, 'a') + eacute(15) + "  ";   // 60 characters between the blanks
        // Position 8 is the ninth high. Neither its cannon nor its charge 4999 may turn up in the
        // body, so the slot limit has to apply before charges are counted.
        doc.racks[0] = {Fitted{.t = kLauncherII, .s = 1, .c = kScourgeLight}, std::nullopt,
                        Fitted{.t = kLauncherII, .s = 1, .c = kScourgeLight}, Fitted{.t = kCannon, .s = 1, .c = kEmp},
                        Fitted{.t = kCannon, .s = 1}, std::nullopt, std::nullopt, Fitted{.t = kCannon, .s = 1},
                        Fitted{.t = kCannon, .s = 1, .c = 4999}};
        // The module sits at index 1 behind an empty slot and must be sent as LoSlot1: flags
        // follow the position, not the order of the modules.
        doc.racks[2] = {std::nullopt, Fitted{.t = 5001, .s = 1}};
        // Stacks with a count of 0, here and among the fighters and cargo below, must be left out
        // of the body.
        doc.drones = {{2486, 5, true}, {2487, 0, false}};
        doc.fighters = {{2900, 0, false}};
        doc.cargo = {{34, 100, false}, {kScourgeLight, 40, false}, {35, 0, false}};
        return doc;
    }

    // Each é is one character but two bytes in UTF-8, which tells a cut by characters from a cut
    // by bytes.
    static std::string eacute(size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += "\xc3\xa9";
        return out;
    }
    // The name as sent: blanks trimmed, then cut to 50 characters, 45 + 5, which is 55 bytes. A
    // cut at 50 bytes would split the third é in half.
    static std::string saved_name() { return std::string(45, 'a') + eacute(5); }

    json::object save(const json::value& request) {
        auto r = served().post("/fittings/save", "application/json", json_text(request));
        if (!r) return json::object{{"error", "no answer"}};
        EXPECT_EQ(r->status, 200);
        return json::parse(r->body).as_object();
    }
    test::ServedRouter& served() {
        // Built on first use and kept for the rest of the test, so the tests that only need the
        // data start no server.
        if (!server) server = std::make_unique<test::ServedRouter>(MUST(build_router()));
        return *server;
    }

    FittingDataHandle data;
    std::unique_ptr<test::ServedRouter> server;
};

TEST_F(SaveToGame, TheBodyHoldsTheFirstEightSlotsAndTheChargesInTheCargo) {
    // Loaded charges join the cargo stack of the same type: two launchers at 13 plus the 40
    // carried make 66 of type 4001. Only one of the cannons within the first eight slots has a
    // charge, so type 4101 appears with 3.
    const json::object body = MUST(esi_fitting_body(*data, full_rifter()));
    // Launchers: 0.2 m3 of 0.015 m3 missiles is 13 each; the cannon 0.3 m3 of 0.1 m3 rounds is 3, not 2.
    const json::value want = json::parse(R"({"description":"Made in Vantrel","items":[)"
        R"({"flag":"HiSlot0","quantity":1,"type_id":3001},{"flag":"HiSlot2","quantity":1,"type_id":3001},)"
        R"({"flag":"HiSlot3","quantity":1,"type_id":3101},{"flag":"HiSlot4","quantity":1,"type_id":3101},)"
        R"({"flag":"HiSlot7","quantity":1,"type_id":3101},{"flag":"LoSlot1","quantity":1,"type_id":5001},)"
        R"({"flag":"DroneBay","quantity":5,"type_id":2486},)"
        R"({"flag":"Cargo","quantity":100,"type_id":34},{"flag":"Cargo","quantity":66,"type_id":4001},)"
        R"({"flag":"Cargo","quantity":3,"type_id":4101}],)"
        R"("name":")" + saved_name() + R"(","ship_type_id":587})");
    // Sorting the keys makes the text independent of the order in which members were added. The
    // order of the items still counts.
    EXPECT_EQ(json_text(body, {.sort_keys = true}), json_text(want, {.sort_keys = true}));

    Doc unnamed = full_rifter();
    // A name of blanks alone is empty after trimming, so the hull's type name takes its place.
    // With a hull the data doesn't know, the id itself becomes the name.
    unnamed.name = " \t";
    EXPECT_EQ(MUST(esi_fitting_body(*data, unnamed)).at("name"), json::value("Rifter"));
    unnamed.ship = 77777;
    EXPECT_EQ(MUST(esi_fitting_body(*data, unnamed)).at("name"), json::value("77777"));

    Doc crowded = domain::new_fit_doc(587);
    // One type more than fits: 513 different stacks go in, the first 512 stay in order, and the
    // last one kept is type 512.
    for (int64_t t = 1; t <= 513; ++t) crowded.cargo.push_back({t, 1, false});
    const json::object many = MUST(esi_fitting_body(*data, crowded));
    ASSERT_EQ(many.at("items").as_array().size(), 512u);
    EXPECT_EQ(many.at("items").as_array().back().at("type_id"), json::value(512));

    EXPECT_EQ(esi_fitting_body(*data, domain::new_fit_doc(587)).error().text, kEmptyShipText);
}

// The count is the module's capacity divided by the charge's volume, rounded down and at least 1.
// The launcher's 0.2 / 0.015 is 13.3 and gives 13. An unknown volume or capacity falls back to 1
// too.
TEST_F(SaveToGame, ChargeCountsStayWithinTheirBounds) {
    struct Case {
        int64_t module, charge, want;
    };
    const Case cases[] = {
        {kCannon, kEmp, 3},              // 2.9999999999999996 without the nudge
        {kLauncherII, kScourgeLight, 13},
        {kCannon, 4999, 1},              // no volume known
        {9998, kEmp, 1},                 // no capacity known
        {kEmp, kEmp, 1},                 // below one
    };
    for (const Case& c : cases) EXPECT_EQ(module_charge_count(*data, c.module, c.charge), c.want) << c.module;
}

TEST_F(SaveToGame, ARefusalSaysWhatToDoAndOnlyAMissingPermissionLinksToAccess) {
    const json::value fit = domain::serialize_fit_doc(full_rifter());
    struct Case {
        json::value request;
        std::string message;
        // Set on the rows refused for a missing permission, where the answer's href must be
        // /access. In the others href is null, though the label is still sent.
        bool access = false;
    };
    // The pilot has to be a string holding an id. The number 90000001 is refused as if nobody were
    // picked, while "+90000003" is read with its sign and finds Cyd. A hull of 0 counts as none
    // picked.
    const Case cases[] = {
        {json::object{{"pilot", "90000001"}}, "Couldn't read the fit. Reload the page."},
        {json::object{{"doc", domain::serialize_fit_doc(domain::new_fit_doc(0))}, {"pilot", "90000001"}},
         "Pick a hull first."},
        {json::object{{"doc", fit}, {"pilot", "all5"}}, "Pick a pilot to save it for."},
        {json::object{{"doc", fit}, {"pilot", 90000001}}, "Pick a pilot to save it for."},
        {json::object{{"doc", fit}, {"pilot", ""}}, "Pick a pilot to save it for."},
        {json::object{{"doc", fit}, {"pilot", "90000009"}}, "That pilot isn't in the app any more."},
        {json::object{{"doc", fit}, {"pilot", "90000002"}},
         "Bea Pilot hasn't allowed saving fits yet. Press Update on EVE for them on EVE access.", true},
        {json::object{{"doc", fit}, {"pilot", "+90000003"}},
         "Cyd Pilot hasn't allowed saving fits yet. Press Update on EVE for them on EVE access.", true},
        {json::object{{"doc", domain::serialize_fit_doc(domain::new_fit_doc(587))}, {"pilot", "90000001"}},
         "The ship is empty: add a module first."},
    };
    for (const Case& c : cases) {
        const json::object want{{"href", c.access ? json::value("/access") : json::value(nullptr)},
                                {"label", "EVE access"}, {"message", c.message}, {"ok", false}};
        EXPECT_EQ(save(c.request), want) << c.message;
    }
    // Rows that name Ana, who may save fits, are the ones that could reach this path, so a refusal
    // that still posted would be counted here.
    EXPECT_EQ(esi.count("POST", "/characters/90000001/fittings"), 0u);
}

TEST_F(SaveToGame, TheFitGoesToEveOnceWhateverComesBack) {
    const std::string path = "/characters/90000001/fittings";
    const json::value request = json::object{{"doc", domain::serialize_fit_doc(full_rifter())}, {"pilot", "90000001"}};
    // After a 502, 503, 504 or a dropped connection the fit may or may not have been stored, so
    // the user is told to look in game first. Saving again blindly could leave two copies. 400,
    // 403 and 500 are reported as EVE's answer instead.
    const std::string lost = "EVE didn't answer. Check the pilot's fittings in game before saving again.";
    test::FakeReply closed;
    closed.close_without_reply = true;
    struct Case {
        test::FakeReply reply;
        std::string message;
    };
    const Case cases[] = {
        {test::esi_error(400, "bad fitting"), "EVE didn't take the fit: EVE refused the request [400 " + path +
                                                  ": {\"error\":\"bad fitting\"}]"},
        {test::esi_error(403, "no scope"), "EVE didn't take the fit: EVE doesn't allow this pilot to see that [403 " +
                                               path + ": {\"error\":\"no scope\"}]"},
        {test::esi_error(500, "oops"), "EVE didn't take the fit: EVE's servers have a problem; try again in a few "
                                       "minutes [500 " + path + ": {\"error\":\"oops\"}]"},
        {test::esi_error(502, "gateway"), lost},
        {test::esi_error(503, "down"), lost},
        {test::esi_error(504, "timeout"), lost},
        {closed, lost},
    };
    for (const Case& c : cases) {
        // Clearing the log makes the count below cover this reply alone.
        esi.clear_log();
        esi.reply("POST", path, c.reply);
        const json::object answer = save(request);
        EXPECT_EQ(answer.at("message").as_string(), c.message);
        EXPECT_EQ(answer.at("ok"), json::value(false));
        EXPECT_EQ(answer.at("href"), json::value(nullptr));
        // Exactly one POST, even for the replies that look temporary, shows that the save isn't
        // retried.
        EXPECT_EQ(esi.count("POST", path), 1u) << c.message;
    }

    esi.clear_log();
    esi.reply("POST", path, test::FakeReply::json(201, R"({"fitting_id": 42})"));
    // A success carries only the message and ok, without the href and label of a refusal. The
    // message quotes the shortened name, as EVE received it.
    EXPECT_EQ(save(request), (json::object{{"message", "Saved \"" + saved_name() +
                                                           "\" to Ana Pilot's fittings. It can take a few minutes to "
                                                           "show in game."},
                                           {"ok", true}}));
    ASSERT_EQ(esi.count("POST", path), 1u);
    const std::vector<test::FakeRequest> sent = esi.requests();
    // Reads the last logged request as the POST, so the save must not ask EVE for anything after
    // it.
    const json::value received = json::parse(sent.back().body);
    EXPECT_EQ(received, json::value(MUST(esi_fitting_body(*data, full_rifter()))));
}

}  // namespace
}  // namespace vantrel::app
