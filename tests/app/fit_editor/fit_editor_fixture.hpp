// The surroundings of the fit editor's service tests: the fittings fixture
// (small fitting data, a fresh home with ESI on a loopback fake, the fittings
// clock standing still, pilots in the characters file) with the editor's own
// caches, pilot skills and saved fittings, empty before and after.
#pragma once
#include "app/fit_editor/fit_keys.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "tests/app/fittings/fittings_fixture.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace vantrel::app {

class FitEditorFixture : public FittingsFixture {
protected:
    void SetUp() override {
        FittingsFixture::SetUp();
        reset_pilot_skills_for_tests();
        reset_saved_fittings_for_tests();
    }
    void TearDown() override {
        reset_pilot_skills_for_tests();
        reset_saved_fittings_for_tests();
        FittingsFixture::TearDown();
    }

    static std::string skills_path(int64_t pilot) { return fmt::format("/characters/{}/skills", pilot); }
    size_t skill_reads(int64_t pilot) const { return esi.count("GET", skills_path(pilot)); }

    // The pilot's one assembled ship in Jita, `module` in its first high slot
    // and `charge` (when not 0) loaded in it, with names and places that read.
    void serve_ship(int64_t pilot, int64_t item_id, int64_t hull, int64_t module, int64_t charge = 0) {
        std::string charge_item;
        if (charge != 0)
            charge_item = fmt::format(R"(,{{"item_id":{},"type_id":{},"location_id":{},"location_flag":"HiSlot0",)"
                                      R"("is_singleton":false,"quantity":1}})",
                                      item_id + 2, charge, item_id);
        esi.reply("GET", fmt::format("/characters/{}/assets", pilot),
                  test::FakeReply::json(
                      200, fmt::format(R"([{{"item_id":{0},"type_id":{1},"location_id":60003760,)"
                                       R"("location_flag":"Hangar","is_singleton":true}},)"
                                       R"({{"item_id":{2},"type_id":{3},"location_id":{0},)"
                                       R"("location_flag":"HiSlot0","is_singleton":true}}{4}])",
                                       item_id, hull, item_id + 1, module, charge_item)));
        esi.reply("POST", fmt::format("/characters/{}/assets/names", pilot), test::FakeReply::json(200, "[]"));
        esi.reply("POST", "/universe/names",
                  test::FakeReply::json(200, R"([{"category":"station","id":60003760,"name":"Jita IV - Moon 4"}])"));
    }
};

}  // namespace vantrel::app
