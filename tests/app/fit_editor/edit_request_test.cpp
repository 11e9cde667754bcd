/*
 * Two pure functions, the status line and the carrying over of settings, are tested directly; the
 * other tests post JSON to /fittings/edit on a router that is really being served. The server
 * works against a small type database and a faked ESI. The state that links requests is the stored
 * setting fitting_last: an accepted edit normally rewrites it and a refused one leaves it alone.
 * The tests therefore check both the answer and what is stored after it.
 */
#include "app/fit_editor/edit_request.hpp"

#include "app/bin/wiring.hpp"
#include "base/json_text.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_text.hpp"
#include "tests/app/fit_editor/edit_universe.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_router.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using domain::Doc;

// The order of precedence is a fit that can't be built, then resources that run over, then missing
// skills, then the all-clear. Use equal to output still fits: 10 of 10 CPU and 5 of 5 power give
// no complaint.
TEST(FitStatusLine, NamesTheFirstThingThatStandsInTheWay) {
    domain::FitEvaluation fits;
    fits.resources = {.cpu_used = 10, .cpu_output = 10, .power_used = 5, .power_output = 5};
    domain::FitEvaluation over = fits;
    // CPU at 10.1 of 10 and calibration at 401 of 400 are both over, while power stays at 5 of 5.
    // The message must name the first two and leave power out.
    over.resources.cpu_used = 10.1;
    over.resources.calibration_used = 401;
    over.resources.calibration_output = 400;
    domain::FitEvaluation grid_only = fits;
    grid_only.resources.power_used = 5 + 1e-10;   // within the slack
    // Copied from the overloaded fit, so it has both faults at once. Its case also lacks 2 skill
    // levels, which shows that the hull problem hides both of the lesser messages.
    domain::FitEvaluation broken = over;
    broken.modules.push_back(domain::FitProblem{domain::FitProblem::Hull{3101}});
    struct Case {
        const domain::FitEvaluation* evaluation;
        size_t lacking;
        std::string want;
    };
    // The name "A <B>" must come out as "A &lt;B&gt;", because the line is HTML and pilot names
    // are put into it. Counts of 1 and 2 pin the singular and plural of "skill level".
    const Case cases[] = {
        {&broken, 2, "<span class=\"bad\">This fit can't be built as it is.</span>"},
        {&over, 2, "<span class=\"bad\">Over on CPU and calibration: not everything can be online.</span>"},
        {&fits, 1, "<span class=\"warnc\">It fits. A &lt;B&gt; needs 1 more skill level.</span>"},
        {&fits, 2, "<span class=\"warnc\">It fits. A &lt;B&gt; needs 2 more skill levels.</span>"},
        {&grid_only, 0, "<span class=\"good\">It fits. A &lt;B&gt; can fly it.</span>"},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_status_line(*c.evaluation, "A <B>", c.lacking), c.want) << c.want;
}

// The import supplies the ship, name, implants and stance, and the current doc supplies the pilot,
// aim and scene. Comparing whole docs also catches a field taken from the wrong side, such as the
// current hull 34317 replacing 587.
TEST(CarryEditorSettings, KeepsWhoFliesItWhatItShootsAndWhere) {
    Doc imported = domain::new_fit_doc(587);
    imported.name = "Pasted";
    imported.implants = {33393};
    imported.stance = 34319;
    Doc current = domain::new_fit_doc(34317);
    current.pilot = "90000001";
    current.aim.kind = "eft";
    current.aim.distance = 5000;
    current.scene.boosts = "ship:5";
    Doc want = imported;
    want.pilot = current.pilot;
    want.aim = current.aim;
    want.scene = current.scene;
    EXPECT_EQ(carry_editor_settings(imported, current), want);
}

class EditRequestServed : public FitEditorFixture {
protected:
    // The type rows and the pilot are in place before the router is built, so no request can
    // arrive ahead of its data. A fatal failure here makes GoogleTest skip the test body, so the
    // tests can use the server without checking it again.
    void SetUp() override {
        FitEditorFixture::SetUp();
        test::write_installed_universe(kEditUniverseRows);
        add_pilot(kAna, "Ana Pilot");
        save_pilots();
        served = std::make_unique<test::ServedRouter>(MUST(build_router()));
        ASSERT_TRUE(served->listening());
    }

    json::object edit(const json::value& body) { return edit_text(json_text(body)); }
    // Takes raw text so that a test can send a body that is not an object, such as an array.
    // Status 200 is expected for refused edits too, since refusal is told by "ok" in the answer.
    // Without a reply the result has no "ok" member, which callers notice.
    json::object edit_text(std::string_view body) {
        auto r = served->post("/fittings/edit", "application/json", body);
        if (!r) return json::object{{"error", "no answer"}};
        EXPECT_EQ(r->status, 200) << body;
        EXPECT_EQ(r->header("content-type"), "application/json");
        return json::parse(r->body).as_object();
    }
    static json::value doc_value(const Doc& doc) { return domain::serialize_fit_doc(doc); }
    // Tells a setting that is absent (nullopt) from one that holds the JSON text null (a null
    // value).
    static std::optional<json::value> fitting_last() {
        auto text = test::raw_setting("fitting_last");
        if (!text) return std::nullopt;
        return json::parse(*text);
    }
    static Doc rifter() {
        Doc doc = domain::new_fit_doc(587);
        doc.name = "Brawl";
        // The place must exist before it is written to. The answers are compared with this same
        // doc, so the rack already has the length in which the route gives it back.
        doc.racks[0].resize(9);
        doc.racks[0][0] = domain::Fitted{.t = 3101, .s = 1, .c = 4101};
        return doc;
    }

    static constexpr int64_t kAna = 90000001;
    std::unique_ptr<test::ServedRouter> served;
};

TEST_F(EditRequestServed, AnswersEachRequestAndRemembersOnlyWhatWorked) {
    const Doc empty = domain::new_fit_doc(0);
    // An empty pilot must come back as "all5", so this request is expected to give the same result
    // as the untouched empty doc.
    Doc unnamed_pilot = empty;
    unnamed_pilot.pilot = "";
    Doc gone_boosts = rifter();
    // The fit itself is acceptable; the boosts name a ship that no hangar holds, and that alone
    // must get the edit refused.
    gone_boosts.scene.boosts = "ship:5";
    const FittingDataHandle data = MUST(load_fitting_data());
    const std::string rifter_eft = domain::fit_doc_to_eft(rifter(), *data);
    // What the stored texts open as.
    auto imported = [&](std::string_view text, std::string pilot) {
        std::vector<std::string> notes;
        Doc doc = MUST(domain::fit_paste_import(data, text, notes));
        // Fit text names no pilot, so the caller passes the one the stored setting holds beside
        // the text.
        doc.pilot = std::move(pilot);
        // The text is written anew from the doc, not copied from the input. A line that was not
        // recognised, such as "Shiny Thing", is therefore missing from the text that is kept. The
        // import notes are dropped here because the cases spell out the expected message.
        return json::object{{"doc", doc_value(doc)}, {"eft", domain::fit_doc_to_eft(doc, *data)}, {"pilot", doc.pilot}};
    };
    // These stand for members the editor must carry along untouched. The budget is 5.0 so that it
    // parses as a double: Boost.JSON does not hold a double equal to an integer, so a rewrite that
    // turned it into 5 would fail.
    const json::value kept_limits = json::parse(R"({"activity":"pvp","budget":5.0,"eft":"","pilot":"all5"})");
    struct Case {
        std::string name;
        std::optional<std::string> stored;   // fitting_last before; nothing for none
        std::string body;
        std::string message;                 // the answer's
        bool ok = true;
        std::string title = "Fit";
        // Required when ok is true, because the loop also takes the doc and eft expected in the
        // answer from it.
        std::optional<json::value> last_after;   // fitting_last after; nothing: as it was
    };
    const std::string empty_doc = json_text(doc_value(empty));
    const std::string rifter_doc = json_text(doc_value(rifter()));
    const json::value empty_last = json::object{{"doc", doc_value(empty)}, {"eft", ""}, {"pilot", "all5"}};
    const json::value rifter_last = json::object{{"doc", doc_value(rifter())}, {"eft", rifter_eft}, {"pilot", "all5"}};
    // A pasted fit opens with the editor's aim and scene.
    Doc aimed = empty;
    aimed.aim.distance = 7000;
    aimed.scene.incoming = "guristas";
    json::object pasted = imported("[Rifter, Pasted]", "all5");
    {
        std::vector<std::string> notes;
        const Doc doc = carry_editor_settings(MUST(domain::fit_paste_import(data, "[Rifter, Pasted]", notes)), aimed);
        // Only the doc is replaced. The aim and scene are not part of the fit text, so the eft
        // member from the plain import still holds.
        pasted["doc"] = doc_value(doc);
    }
    // Near neighbours differ on purpose. An empty load counts as none, but "EFT" in capitals is
    // unknown and refused. A null op is refused, though leaving op out is fine. Stored text that
    // is no fit still answers ok, with a message, an empty doc and the stored pilot kept, while an
    // empty target text is refused. In the two-notes case the note on the text comes before the
    // one on implants, joined by a space.
    const Case cases[] = {
        {"last with nothing stored", std::nullopt, R"({"load":"last"})", "", true, "Fit", empty_last},
        {"last keeps the other members", json_text(kept_limits), R"({"load":"last"})", "", true, "Fit",
         json::parse(R"({"activity":"pvp","budget":5.0,"doc":)" + empty_doc + R"(,"eft":"","pilot":"all5"})")},
        {"last reopens the text when the doc is gone",
         R"({"doc":"gone","eft":"[Rifter, Brawl]\n200mm AutoCannon II, EMP S","pilot":"all5"})",
         R"({"load":"last"})", "", true, "Rifter", imported("[Rifter, Brawl]\n200mm AutoCannon II, EMP S", "all5")},
        {"last whose text is no fit", R"({"eft":"[Nope, x]","pilot":"90000001"})", R"({"load":"last"})",
         "Unknown ship: Nope", true, "Fit",
         json::object{{"doc", [&] { Doc d = empty; d.pilot = "90000001"; return doc_value(d); }()},
                      {"eft", ""}, {"pilot", "90000001"}}},
        {"a pasted fit", std::nullopt,
         R"({"load":"eft","text":"[Rifter, Pasted]","doc":)" + json_text(doc_value(aimed)) + "}", "", true, "Rifter",
         pasted},
        {"a listed fit that is gone", std::nullopt, R"({"load":"start","key":"ship:x","doc":)" + empty_doc + "}",
         "That fit isn't there any more. Pick another.", false},
        {"an unknown load", json_text(kept_limits), R"({"load":"EFT","doc":)" + empty_doc + "}", "Reload the page.",
         false},
        {"an empty load is a plain edit", std::nullopt, R"({"load":"","doc":)" + rifter_doc + "}", "", true, "Rifter",
         rifter_last},
        {"a null op", std::nullopt, R"({"op":null,"doc":)" + rifter_doc + "}",
         "Couldn't read that edit. Reload the page.", false},
        {"an op the fit refuses", std::nullopt, R"({"op":{"do":"remove","rack":1,"pos":7},"doc":)" + rifter_doc + "}",
         "That slot is empty.", false},
        {"an array body", std::nullopt, "[1,2]", "Couldn't read the fit. Reload the page.", false},
        {"an empty pilot flies as all5", std::nullopt, R"({"doc":)" + json_text(doc_value(unnamed_pilot)) + "}", "",
         true, "Fit", empty_last},
        {"the target's fit text is empty", std::nullopt, R"({"aim":"eft","text":"","doc":)" + empty_doc + "}",
         "Paste a fit: it starts with [Ship, Name].", false},
        {"two notes", R"({"eft":"[Rifter, Brawl]\nShiny Thing","pilot":"all5"})",
         R"({"load":"last","implants":"pilot"})",
         "Not recognised (left out): Shiny Thing. Fits must be copied from an English client (EVE's language "
         "setting): names in other languages aren't recognised. No implants found in that pilot's head.",
         true, "Rifter", imported("[Rifter, Brawl]\nShiny Thing", "all5")},
        {"a boosting ship that is gone", json_text(kept_limits), R"({"doc":)" + json_text(doc_value(gone_boosts)) + "}",
         "That boosting ship isn't in your hangars any more. Pick other boosts.", false},
    };
    // The cases share one server and one settings table, so each must set fitting_last itself.
    // Writing "null" where nothing is stored stops the result of the case before from leaking in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            test::put_raw_setting("fitting_last", *c.stored);
        else
            test::put_raw_setting("fitting_last", "null");
        const std::optional<json::value> before = fitting_last();
        const json::object answer = edit_text(c.body);
        // Fatal, because the lookups below need the member; a lost answer ends the test here with
        // its text shown.
        ASSERT_TRUE(answer.contains("ok")) << json_text(answer);
        EXPECT_EQ(answer.at("ok").as_bool(), c.ok) << json_text(answer);
        EXPECT_EQ(answer.at("message").as_string(), c.message);
        if (c.ok) {
            EXPECT_EQ(answer.at("title").as_string(), c.title);
            ASSERT_TRUE(c.last_after);
            EXPECT_EQ(fitting_last(), *c.last_after);
            EXPECT_EQ(answer.at("doc"), c.last_after->at("doc"));
            EXPECT_EQ(answer.at("eft"), c.last_after->at("eft"));
        } else {
            // A refusal carries ok and message and nothing else, so there is no doc in it that
            // could replace the one being edited.
            EXPECT_EQ(answer.size(), 2u) << json_text(answer);
            EXPECT_EQ(fitting_last(), before);
        }
    }
}

TEST_F(EditRequestServed, TheNoHullAnswerAndTheEvaluatedOne) {
    const json::object none = edit(json::object{{"doc", doc_value(domain::new_fit_doc(0))}});
    // Both sides are turned into text with sorted keys, which pins the full set of members without
    // depending on their order. With no hull, fly and stats are present but empty.
    EXPECT_EQ(json_text(none, {.sort_keys = true}),
              json_text(json::object{{"doc", doc_value(domain::new_fit_doc(0))}, {"eft", ""}, {"fit", kNoHullHint},
                                     {"fly", ""}, {"message", ""}, {"ok", true}, {"stats", ""}, {"title", "Fit"}},
                        {.sort_keys = true}));

    const json::object fitted = edit(json::object{{"doc", doc_value(rifter())}});
    EXPECT_EQ(fitted.at("fly").as_string(), "<span class=\"good\">It fits. All skills V can fly it.</span>");
    EXPECT_NE(std::string_view(fitted.at("fit").as_string()).find("200mm AutoCannon II"), std::string_view::npos);
    EXPECT_FALSE(fitted.at("stats").as_string().empty());
}

// Stance 34319 is inserted after 34321 but comes first by id and by name, so taking the rows in
// insertion order would fail. Going back to hull 587, which has no stances, must clear the stance
// instead of leaving one from the other ship.
TEST_F(EditRequestServed, AHullChangeTakesTheHullsFirstStance) {
    const json::object confessor =
        edit(json::object{{"doc", doc_value(rifter())}, {"op", {{"do", "hull"}, {"t", 34317}}}});
    ASSERT_TRUE(confessor.at("ok").as_bool()) << json_text(confessor);
    EXPECT_EQ(confessor.at("title").as_string(), "Confessor");
    EXPECT_EQ(confessor.at("doc").at("stance"), json::value(34319));

    const json::object back = edit(json::object{{"doc", confessor.at("doc")}, {"op", {{"do", "hull"}, {"t", 587}}}});
    ASSERT_TRUE(back.at("ok").as_bool()) << json_text(back);
    EXPECT_TRUE(back.at("doc").at("stance").is_null());
}

TEST_F(EditRequestServed, TheTargetTakesItsFiguresFromTheAimedShip) {
    Doc doc = domain::new_fit_doc(0);
    // Each figure has its own value, so the expectations show which ones survive a change of
    // target and which are replaced.
    doc.aim = {.kind = "587", .signature = 1, .speed = 2, .distance = 3, .radius = 4, .across = 5,
               .through = {0.5, 0.5, 0.5, 0.5}};
    // Each call puts the same starting doc into the request, so the checks do not build on one
    // another.
    auto aim_after = [&](const json::object& body) {
        json::object request = body;
        request["doc"] = doc_value(doc);
        const json::object answer = edit(request);
        EXPECT_TRUE(answer.at("ok").as_bool()) << json_text(answer);
        return MUST(domain::aim_from_json(answer.at("doc").at("aim")));
    };
    // Signature, speed, distance and across stay as they were, the radius falls to 0 and the
    // through values return to their defaults. An id that names no type ends the same way, kind
    // included.
    const domain::Aim own{.kind = "own", .signature = 1, .speed = 2, .distance = 3, .radius = 0, .across = 5};
    EXPECT_EQ(aim_after({{"aim", "own"}}), own);
    EXPECT_EQ(aim_after({{"aim", "12345"}}), own) << "no type of that id";
    EXPECT_EQ(aim_after({{"aim", 587}}), doc.aim) << "an aim that is no text changes nothing";

    // Signature 35.5 becomes 36 and speed 365.5 becomes 366, and the radius is the hull's 31.
    // Distance and across belong to the situation, not the ship, so they stay at 3 and 5.
    const domain::Aim hull{.kind = "+587", .signature = 36, .speed = 366, .distance = 3, .radius = 31, .across = 5};
    EXPECT_EQ(aim_after({{"aim", "+587"}}), hull);

    const domain::Aim pasted = aim_after({{"aim", "eft"}, {"text", "[Rifter, Target]"}});
    EXPECT_EQ(pasted.kind, "eft");
    EXPECT_EQ(pasted.signature, 36);
    EXPECT_EQ(pasted.radius, 31);
    // Shield 400 HP taking half the EM and a quarter of the thermal damage, hull 100 HP taking all.
    EXPECT_DOUBLE_EQ(pasted.through[0], 500.0 / 900.0);
    // Each share is raw HP divided by effective HP. For EM that is 500 / (400 / 0.5 + 100) = 500 /
    // 900, and for thermal 500 / (400 / 0.25 + 100) = 500 / 1700. The last two types are not
    // resisted, so 500 / 500 gives 1.
    EXPECT_DOUBLE_EQ(pasted.through[1], 500.0 / 1700.0);
    EXPECT_DOUBLE_EQ(pasted.through[2], 1);
    EXPECT_DOUBLE_EQ(pasted.through[3], 1);
}

TEST_F(EditRequestServed, ImplantsComeFromThePilotsHead) {
    Doc doc = domain::new_fit_doc(0);
    doc.pilot = "90000001";
    // Starts with implants so that an empty result proves they were replaced. A failed fetch
    // clears them too, and does not keep the old list.
    doc.implants = {1, 2};
    const std::string path = "/characters/90000001/implants";
    struct Case {
        test::FakeReply reply;
        json::value implants;
        std::string message;
    };
    test::FakeReply closed;
    closed.close_without_reply = true;
    // Entries that are not whole numbers are skipped without a message: 1.5 and "x" drop out and
    // the two ids around them stay in order. An empty list, a 403 and a dropped connection all
    // give the same message.
    const Case cases[] = {
        {test::FakeReply::json(200, "[33393, 1.5, \"x\", 33394]"), json::array{33393, 33394}, ""},
        {test::FakeReply::json(200, "[]"), json::array{}, "No implants found in that pilot's head."},
        {test::esi_error(403, "forbidden"), json::array{}, "No implants found in that pilot's head."},
        {closed, json::array{}, "No implants found in that pilot's head."},
    };
    for (const Case& c : cases) {
        esi.reply("GET", path, c.reply);
        const json::object answer = edit(json::object{{"doc", doc_value(doc)}, {"implants", "pilot"}});
        EXPECT_EQ(answer.at("doc").at("implants"), c.implants) << json_text(answer);
        EXPECT_EQ(answer.at("message").as_string(), c.message);
        // Even when the fetch fails the edit counts as done, so the fit is stored with its pilot.
        EXPECT_EQ(fitting_last()->at("pilot"), json::value("90000001"));
    }
}

// Storing the fit is secondary to answering: a failed write costs a warning in the log, not the
// answer.
TEST_F(EditRequestServed, AFitThatCannotBeKeptIsStillAnswered) {
    test::LogCapture log;
    {
        // The inner braces limit the breakage to this one edit, so the setting can be written
        // again further down.
        test::BrokenSettingsTable broken;
        const json::object answer = edit(json::object{{"doc", doc_value(rifter())}});
        EXPECT_TRUE(answer.at("ok").as_bool()) << json_text(answer);
        EXPECT_EQ(answer.at("title").as_string(), "Rifter");
    }
    bool warned = false;
    for (const std::string& line : log.lines())
        warned = warned || line.starts_with("WARN vantrel::fit_editor: fit not kept: ");
    EXPECT_TRUE(warned);

    // A read that fails keeps the stored limits rather than writing over them.
    test::put_raw_setting("fitting_last", R"({"activity":"pvp"})");
    {
        test::SettingReadsFail reads;
        EXPECT_TRUE(edit(json::object{{"doc", doc_value(rifter())}}).at("ok").as_bool());
    }
    // Compares the raw text, so a rewrite that merely added the doc beside the activity would show
    // as well.
    EXPECT_EQ(test::raw_setting("fitting_last"), R"({"activity":"pvp"})");
}

}  // namespace
}  // namespace vantrel::app
