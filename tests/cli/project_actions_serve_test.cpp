// The project forms as the web view posts them to `vantrel serve` (jobs off):
// each action's 303 and note, the stored book after a success, and the stored
// text left byte for byte after every refusal.
#include "core/db/settings.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::test {
namespace {

constexpr std::string_view kKey = "industry_projects";

// Every test gets a fresh home with a universe of two items and one blueprint, so a project for
// Rifters can be planned while a name such as Foo is unknown.
class ProjectActionsServe : public ::testing::Test {
protected:
    TempHome home_{TempHome::Sealing::UserKey};

    void SetUp() override {
        write_installed_universe(
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 3600, 587, 1);"
            "INSERT INTO bp_materials VALUES (691, 34, 100);");
    }

    // Folds the outcome of a post into one string. "no answer" and "status 200" can't be mistaken
    // for an address, so a failed comparison shows what came back instead of the redirect.
    static std::string location_of(const ServedProgram& server, std::string_view body) {
        auto r = server.send("POST", "/industry/project", {"Content-Type: application/x-www-form-urlencoded"}, body);
        if (!r) return "no answer";
        if (r->status != 303) return "status " + std::to_string(r->status);
        return r->header("location").value_or("");
    }
};

TEST_F(ProjectActionsServe, EachActionAnswersWithItsNoteAndRefusalsWriteNothing) {
    ServedProgram server(VANTREL_BINARY, home_.home(), home_.config_home());
    ASSERT_TRUE(server.ready()) << server.failure();

    // The + in the body decodes to a space, so the project is called "Rifter x5". It gets id 1,
    // which the later posts name as p=1.
    EXPECT_EQ(location_of(server, "do=new&name=Rifter+x5"),
              "/industry?tab=projects&p=1&note=Made%20Rifter%20x5%3A%20every%20step%20and%20what%20you%20already%20"
              "have%20is%20below.");
    // The expected text breaks off at the opening quote of created, since the time after it
    // differs between runs. next_id is 2 because the new project took 1.
    const std::string made =
        R"({"claimed_sales":[],"ignored_jobs":[],"next_id":2,"projects":[{"archived":false,"build_at":0,"choices":{},)"
        R"("costs":[],"created":")";
    ASSERT_TRUE(raw_setting(kKey).value_or("").starts_with(made)) << raw_setting(kKey).value_or("");

    struct Refusal {
        std::string body, location;
    };
    // Each refusal carries bad=1. "1,000" is refused for its comma, and from=jobs sends the answer
    // back to the jobs tab. An unknown project leaves p out of the address. 9,999,999 is below the
    // limit by itself, but comes on top of the five Rifters the project was made with: 10,000,004
    // in all.
    const Refusal refusals[] = {
        {"do=add&p=1&items=Foo", "/industry?tab=projects&p=1&note=No%20item%20called%20Foo.&bad=1"},
        {"do=cost_add&p=1&isk=lots", "/industry?tab=projects&p=1&note=Type%20an%20ISK%20amount%20like%201.5m.&bad=1"},
        {"do=want&p=1&i=0&want=1%2C000&from=jobs", "/industry?tab=jobs&note=Type%20a%20number.&bad=1"},
        {"do=edit&p=-1", "/industry?tab=projects&note=That%20project%20is%20gone.&bad=1"},
        {"do=add&p=1&items=Rifter+x9999999",
         "/industry?tab=projects&p=1&note=A%20project%20takes%20at%20most%2010%2C000%2C000%20of%20one%20item.%20Type%20"
         "a%20smaller%20number.&bad=1"},
    };
    // Read once before the loop and compared after each post, so a refusal that writes something
    // is reported under its own body.
    const auto before = raw_setting(kKey);
    for (const auto& r : refusals) {
        EXPECT_EQ(location_of(server, r.body), r.location) << r.body;
        EXPECT_EQ(raw_setting(kKey), before) << r.body;
    }

    // A cost that is added goes back without a note. The amount "2.5m" is stored as the plain
    // number 2500000.0.
    EXPECT_EQ(location_of(server, "do=cost_add&p=1&label=Hauling&isk=2.5m"), "/industry?tab=projects&p=1");
    EXPECT_NE(raw_setting(kKey).value_or("").find(R"("costs":[{"isk":2500000.0,"label":"Hauling"}])"), std::string::npos)
        << raw_setting(kKey).value_or("");
    // The address names no project this time, as the one it would show has just been deleted.
    EXPECT_EQ(location_of(server, "do=delete&p=1"), "/industry?tab=projects&note=Deleted%20Rifter%20x5.");
    EXPECT_NE(raw_setting(kKey).value_or("").find(R"("projects":[])"), std::string::npos);

    // Replaces the stored book while the server runs. The project lacks most of the fields a made
    // one has, so the edit meets a book that can't be read.
    put_raw_setting(kKey, R"({"projects":[{"id":1,"name":"a"}]})");
    EXPECT_EQ(location_of(server, "do=edit&p=1&name=b"),
              "/industry?tab=projects&p=1&note=Your%20saved%20projects%20couldn%27t%20be%20read%2C%20so%20nothing%20was%20"
              "changed.%20Send%20a%20Problem%20report%20%28EVE%20access%29%20or%20restore%20a%20backup%20there.&bad=1");
    // The unreadable text must stay as it was. Writing an empty or half-read book over it would
    // destroy what a backup or a report could still recover.
    EXPECT_EQ(raw_setting(kKey), R"({"projects":[{"id":1,"name":"a"}]})");
}

}  // namespace
}  // namespace vantrel::test
