// The EVE setup checklist: which steps a build lists and when each one is done.
#include "app/login/setup_checklist.hpp"

#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// "title: done" per step, in order.
std::vector<std::string> summary(const std::vector<SetupStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.title + (s.done ? ": done" : ": to do"));
    return out;
}

class SetupChecklist : public ::testing::Test {
protected:
    test::TempHome home;
    // The default client id is a process-wide override. It is cleared before the config reset, so
    // that later tests don't inherit it.
    void TearDown() override {
        core::set_default_client_id_for_tests(std::nullopt);
        core::reset_config_for_tests();
    }
    // An empty optional stands for a variable that isn't set. The reset comes last, so the next
    // config read sees all three values together.
    void configure(std::optional<std::string> default_id, std::optional<std::string> client_id,
                   std::optional<std::string> contact) {
        core::set_default_client_id_for_tests(std::move(default_id));
        home.set_env("EVE_CLIENT_ID", std::move(client_id));
        home.set_env("EVE_CONTACT", std::move(contact));
        core::reset_config_for_tests();
    }
    // Goes through the store's own load and save, so the file has the format the checklist reads.
    void add_pilot() {
        auto store = core::load_characters();
        ASSERT_TRUE(store);
        core::upsert_character(*store, core::Character{.character_id = 90000001, .name = "Ana", .owner_hash = "o"});
        ASSERT_TRUE(core::save_characters(*store));
    }
};

TEST_F(SetupChecklist, ABuildWithItsOwnApplicationListsThreeSteps) {
    configure("build-id", std::nullopt, std::nullopt);
    auto steps = render_esi_app_setup();
    EXPECT_EQ(summary(steps),
              (std::vector<std::string>{"Save a contact email or URL: to do", "Star map: to do", "Add your characters: to do"}));
    // Checked before indexing, since a shorter list would be read past its end.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].detail, "CCP asks every tool to say who runs it. It goes with each request to EVE's servers, nowhere else.");
    EXPECT_EQ(steps[1].detail, "Downloads by itself once the contact is saved (about 100 MB, once; then only when CCP changes it).");
    EXPECT_EQ(steps[2].detail,
              "Add a character on EVE access and approve it in the browser. Give each EVE account a label so alts group "
              "together.");
}

TEST_F(SetupChecklist, ABuildWithoutOneAsksForAnApplicationFirst) {
    struct Case {
        std::optional<std::string> client_id;
        bool done;
    };
    // The default id is a single space in each round, which counts as no application, and so does
    // a client id of blanks. With "my-own-app" the step is done but stays listed, so there are
    // four steps either way.
    const Case cases[] = {{std::nullopt, false}, {"  ", false}, {"my-own-app", true}};
    for (const auto& c : cases) {
        configure(" ", c.client_id, "pilot@example.com");
        auto steps = render_esi_app_setup();
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[0].title, "Register an EVE application");
        EXPECT_EQ(steps[0].done, c.done) << c.client_id.value_or("(unset)");
        EXPECT_EQ(steps[0].detail,
                  "At https://developers.eveonline.com: Authentication & API Access, the callback shown on EVE access, "
                  "and every scope (Copy scopes). Paste its client id on EVE access.");
        // With the application step in front, the contact moves from index 0 to 1. It is done in
        // each round, whatever the client id.
        EXPECT_TRUE(steps[1].done);
    }
}

TEST_F(SetupChecklist, EachStepIsDoneByItsOwnTest) {
    struct Case {
        std::optional<std::string> contact;
        bool done;
    };
    // The word "unset" counts as no contact in lower and upper case, the same as a missing
    // variable.
    for (const auto& c : {Case{std::nullopt, false}, Case{"unset", false}, Case{"UNSET", false}, Case{"a@b.example", true}}) {
        configure("build-id", std::nullopt, c.contact);
        EXPECT_EQ(render_esi_app_setup()[0].done, c.done) << c.contact.value_or("(unset)");
    }

    ASSERT_TRUE(core::build_universe_db(core::universe_db_path(), 123456, {}));
    add_pilot();
    EXPECT_EQ(summary(render_esi_app_setup()),
              (std::vector<std::string>{"Save a contact email or URL: done", "Star map: done", "Add your characters: done"}));
}

TEST_F(SetupChecklist, AnUnreadableCharactersFileIsNoCharacters) {
    // Has to come before the write, because the path of the characters file is taken from the
    // config.
    configure("build-id", std::nullopt, "a@b.example");
    test::write_file(core::config()->characters_file, "{ broken");
    // The broken file must not surface as an error or drop the step; the last entry simply stays
    // to do.
    EXPECT_EQ(summary(render_esi_app_setup()).back(), "Add your characters: to do");
}

}  // namespace
}  // namespace vantrel::app
