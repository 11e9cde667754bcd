#include "app/planetary/pi_factory_sections.hpp"

#include "app/planetary/pi_templates.hpp"
#include "tests/support/pi_factory_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vantrel::app {
namespace {

using test::factory_report;
using test::factory_settings;
using test::kRobotics;


class PiFactorySections : public ::testing::Test {
protected:
    void SetUp() override {
        home.set_env("HOME", (home.root() / "user").string());
        // Ann's factory template is on disk; her feeder's is not.
        const PiReport r = factory_report();
        const auto folder = pi_templates_folder();
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        test::write_file(*folder / pi_template_file_name(r.planned_chains[0].template_names[0]), "{}");
    }
    test::TempHome home;
};

void check_golden(const std::string& got, const std::string& want, std::string_view name) {
    EXPECT_EQ(got, want);
    if (got != want) {
        const auto dir = std::filesystem::path(VANTREL_BINARY).parent_path() / "test-artifacts";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / (std::string(name) + ".html")) << got;
    }
}

TEST_F(PiFactorySections, PickAmongTheOptions) {
    check_golden(render_factory_sections(factory_report(), factory_settings(kRobotics)), "", "factory_pick");
}

TEST_F(PiFactorySections, PickThatDoesNotPay) {
    check_golden(render_factory_sections(factory_report(), factory_settings(12345)), "", "factory_pick_unpaid");
}

}  // namespace
}  // namespace vantrel::app
