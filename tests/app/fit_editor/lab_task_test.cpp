/*
 * Runs lab_variants_task with JSON requests and checks the panel it answers with and what it
 * leaves in the "fitting_last" setting. The requests are built from a serialized fit document by
 * doc_for and sent by html, which also checks the shape of the answer. Both results matter in each
 * test, since the activity is stored before later steps can fail.
 */
#include "app/fit_editor/lab_task.hpp"

#include "base/json_text.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

class LabTask : public FitEditorFixture {
protected:
    static json::value doc_for(int64_t ship, std::string pilot) {
        domain::Doc doc = domain::new_fit_doc(ship);
        doc.pilot = std::move(pilot);
        return domain::serialize_fit_doc(doc);
    }
    // Every answer, a failure included, must be an object with the single key "html", so each call
    // checks that as well.
    std::string html(const json::value& request) {
        const json::object answer = lab_variants_task(data, request);
        EXPECT_EQ(answer.size(), 1u);
        return std::string(answer.at("html").as_string());
    }
};

TEST_F(LabTask, AFitWithoutAHullReadsAndStoresNothing) {
    // The pilot exists and is named in the request, so the count of 0 skill reads comes from the
    // missing hull and not from an unknown pilot.
    add_pilot(90000001, "Ana Pilot");
    save_pilots();
    EXPECT_EQ(html({{"doc", doc_for(0, "90000001")}, {"activity", "pvp"}, {"faction", "all"}}),
              "<p class=\"muted\">Open a fit or pick a hull first.</p>");
    EXPECT_EQ(skill_reads(90000001), 0u);
    EXPECT_EQ(test::raw_setting("fitting_last"), std::nullopt);
}

TEST_F(LabTask, RemembersTheActivityAndShowsTheLab) {
    // The budget and max_each values are there to show that only the activity is replaced and the
    // rest is written back.
    test::put_raw_setting("fitting_last", R"({"activity":"pve","budget":5.0,"max_each":7.0})");
    const json::value request = {{"doc", doc_for(kRifter, "all5")}, {"activity", "mining"}};
    // The lab's own refusal of these small fitting data is shown as the panel.
    EXPECT_EQ(html(request), "<p class=\"bad\">The lab needs the newer static data (module versions). The app "
                             "downloads it by itself; reopen this page in a few minutes.</p>");
    EXPECT_EQ(test::raw_setting("fitting_last"), R"({"activity":"mining","budget":5.0,"max_each":7.0})");

    // An activity the planner doesn't know leaves the stored one.
    html({{"doc", doc_for(kRifter, "all5")}, {"activity", "fly"}, {"faction", 3}});
    EXPECT_EQ(test::raw_setting("fitting_last"), R"({"activity":"mining","budget":5.0,"max_each":7.0})");
}

TEST_F(LabTask, FailuresAreShownEscapedOnce) {
    EXPECT_EQ(html(json::array{}), "<p class=\"bad\">Couldn&#39;t read the fit. Reload the page.</p>");
    EXPECT_EQ(html({{"doc", doc_for(kRifter, "<me & you>")}, {"activity", "pvp"}}),
              "<p class=\"bad\">Pick a pilot.</p>");
    EXPECT_EQ(test::raw_setting("fitting_last"), R"({"activity":"pvp"})") << "stored before the skills are read";

    // Declared after the checks that read the setting, as it breaks the table they need.
    test::BrokenSettingsTable broken;
    const std::string failed = html({{"doc", doc_for(kRifter, "all5")}, {"activity", "pvp"}});
    EXPECT_TRUE(failed.starts_with("<p class=\"bad\">")) << failed;
    // Escaping a message twice would turn the ampersand of an entity into another entity, which is
    // what this search would find.
    EXPECT_EQ(failed.find("&amp;"), std::string::npos) << failed;
}

}  // namespace
}  // namespace vantrel::app
