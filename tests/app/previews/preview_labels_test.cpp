/*
 * Stores preview settings, characters and lookouts under a temporary home and checks what is read
 * back. Settings come straight from the store, while the strip index, lookouts and statuses come
 * from shared values that a labels pass publishes. A change to the shown pilots reaches those
 * values with the next pass.
 */
#include "app/previews/preview_labels.hpp"

#include "app/localwatch/watch_config.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

class PreviewLabels : public ::testing::Test {
protected:
    // The shared values outlive a test, so they are cleared on both sides of it.
    PreviewLabels() { reset_preview_shared_for_tests(); }
    ~PreviewLabels() override { reset_preview_shared_for_tests(); }
    test::TempHome home;
};

TEST_F(PreviewLabels, StoredSettingsRoundTripAndTheStripOrderFollowsTheCharacters) {
    EXPECT_EQ(load_preview_settings(), Settings{}) << "nothing stored";
    ASSERT_TRUE(core::setting_set(core::db_path(), "previews", boost::json::value("not an object")));
    EXPECT_EQ(load_preview_settings(), Settings{});
    Settings s;
    s.order = {"Bob", "Ann", "Zed", "Bob"};
    s.width = 250;
    ASSERT_TRUE(store_preview_settings(s));
    EXPECT_EQ(load_preview_settings(), s);
    EXPECT_EQ(core::setting_text(core::db_path(), "previews").value(), domain::previews::settings_json_text(s));

    EXPECT_EQ(pilot_strip_order(s.order), std::vector<std::string>{}) << "no characters file";
    test::SavedPilots pilots;
    pilots.add(1, "Ann", {});
    pilots.add(2, "Bob", {});
    pilots.add(3, "Cat", {});
    pilots.save();
    // The second Bob is dropped, Zed has no character, and Cat, missing from the stored order,
    // goes last.
    EXPECT_EQ(pilot_strip_order(s.order), (std::vector<std::string>{"Bob", "Ann", "Cat"}));
}

TEST_F(PreviewLabels, APassPublishesTheIndexTheLookoutsAndTheShownPilotsStatuses) {
    test::SavedPilots pilots;
    pilots.add(1, "Ann", {});
    pilots.add(2, "Bob", {});
    pilots.save();
    Config watch;
    // Lookouts are stored as character ids and published as names: 2 becomes Bob.
    watch.lookouts = {2};
    ASSERT_TRUE(core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(watch)));
    Settings s;
    s.order = {"Bob"};
    ASSERT_TRUE(store_preview_settings(s));

    preview_labels_pass();
    // Bob alone is in the stored order, so he gets 0 and Ann follows with 1.
    EXPECT_EQ(preview_strip_index().get(), (domain::previews::StripIndex{{"Bob", 0}, {"Ann", 1}}));
    EXPECT_EQ(preview_lookouts().get(), std::vector<std::string>{"Bob"});
    EXPECT_EQ(preview_pilot_status().get(), PilotStatusMap{}) << "no client window: published empty";

    // The pass covers the shown names, so Nobody gets an entry too, a default one.
    preview_shown_pilots().set({"Ann", "Nobody"});
    preview_labels_pass();
    const auto statuses = preview_pilot_status().get().value();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses.at("Ann"), character_preview_status("Ann"));
    EXPECT_EQ(statuses.at("Nobody"), PreviewStatus{});
}

}  // namespace
}  // namespace vantrel::app
