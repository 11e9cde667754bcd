/*
 * Checks the reader that turns JSON text into a list of modifiers, or into an error that carries a
 * text. An element may be an object or an array of positions, and both must give the same Modifier
 * values, which mod builds for comparison. The tests go from the rules for a single element,
 * through the list as a whole, to the form the import stores.
 */
#include "domain/fitting/modifiers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// The arguments stand in the order of the array form, so an array case can be compared position by
// position. A group or skill left out is nothing, which differs from a filter of 0.
Modifier mod(std::string domain, std::string func, int64_t modified, int64_t modifying, int64_t op,
             std::optional<int64_t> group = std::nullopt, std::optional<int64_t> skill = std::nullopt) {
    return Modifier{std::move(domain), std::move(func), modified, modifying, op, group, skill};
}

// Each text is one modifier, read alone as the only element of a list.
TEST(DogmaModifier, ReadsObjectAndArrayFormsByTheFieldRules) {
    struct Case {
        std::string text;
        std::optional<Modifier> want;   // nothing: refused
    };
    // Domain and func are required. A number left out becomes 0, but a null is accepted for the
    // operation and the two filters and refused for the modified attribute. Numbers must be
    // written as integers, so 2.0 and 1e2 fail although their values are whole, and
    // 9223372036854775808 fails as one more than int64_t holds. An array may have two to seven
    // elements, and a func nobody knows is kept as it stands.
    const Case cases[] = {
        {R"({"domain":"shipID","func":"ItemModifier","modifiedAttributeID":37,"modifyingAttributeID":1076,"operation":6})",
         mod("shipID", "ItemModifier", 37, 1076, 6)},
        {R"({"func":"ItemModifier"})", std::nullopt},
        {R"({"domain":"shipID"})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","operation":null})", mod("shipID", "ItemModifier", 0, 0, 0)},
        {R"({"domain":"shipID","func":"ItemModifier","groupID":null,"skillTypeID":null})",
         mod("shipID", "ItemModifier", 0, 0, 0)},
        {R"({"domain":"shipID","func":"ItemModifier","groupID":1.5})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","groupID":2.0})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","groupID":"55"})", std::nullopt},
        {R"({"domain":"charID","func":"LocationRequiredSkillModifier","skillTypeID":-1,"groupID":-9223372036854775808})",
         mod("charID", "LocationRequiredSkillModifier", 0, 0, 0, INT64_MIN, -1)},
        {R"({"domain":"shipID","func":"ItemModifier","modifiedAttributeID":9223372036854775808})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","modifiedAttributeID":null})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","modifyingAttributeID":1e2})", std::nullopt},
        {R"({"domain":"shipID","func":"ItemModifier","operation":true})", std::nullopt},
        {R"({"domain":7,"func":"ItemModifier"})", std::nullopt},
        {R"({"domain":null,"func":"ItemModifier"})", std::nullopt},
        // Keys are matched exactly; one naming no field is skipped with its value.
        {R"({"Domain":"x","domain":"shipID","func":"ItemModifier","effectID":[1,{"a":2}],"operation":2})",
         mod("shipID", "ItemModifier", 0, 0, 2)},
        {R"({"domain":"shipID","func":"ItemModifier","operation":2,"operation":4})", std::nullopt},
        {R"({"domain":"shipID","func":"Nothing"})", mod("shipID", "Nothing", 0, 0, 0)},
        {R"(["shipID","LocationGroupModifier",9,20,4,55])", mod("shipID", "LocationGroupModifier", 9, 20, 4, 55)},
        {R"(["shipID","OwnerRequiredSkillModifier",9,20,null,null,3300])",
         mod("shipID", "OwnerRequiredSkillModifier", 9, 20, 0, std::nullopt, 3300)},
        {R"(["shipID","ItemModifier"])", mod("shipID", "ItemModifier", 0, 0, 0)},
        {R"(["shipID"])", std::nullopt},
        {R"([])", std::nullopt},
        {R"(["shipID","ItemModifier",1,2,3,4,5,6])", std::nullopt},
        {R"(["shipID","ItemModifier",null])", std::nullopt},
        {R"(["shipID","ItemModifier",1,2,0.5])", std::nullopt},
        {R"("shipID")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        // The brackets make the text a list of one, so an array case becomes an array inside an
        // array.
        auto got = dogma_modifiers_from_text("[" + c.text + "]");
        if (c.want) {
            // Stops the test before got is dereferenced, and prints the reader's own reason.
            ASSERT_TRUE(got) << c.text << ": " << got.error().text;
            // Has to be an ASSERT, because front() on an empty vector is undefined.
            ASSERT_EQ(got->size(), 1u) << c.text;
            EXPECT_EQ(got->front(), *c.want) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
}

TEST(DogmaModifier, ReadsAWholeListOrNothing) {
    // Leaves out modifyingAttributeID, which is valid and reads as 0, so a refusal below comes
    // from what surrounds it.
    const std::string good = R"({"domain":"itemID","func":"ItemModifier","modifiedAttributeID":1,"operation":2})";
    struct Case {
        std::string text;
        std::optional<size_t> count;   // nothing: the whole list refused
    };
    // Space around the list is allowed, but other text after its closing bracket is refused, even
    // a second list. Empty text is an error and not an empty list.
    const Case cases[] = {
        {"[]", 0},
        {" [ ] \n", 0},
        {"[" + good + "," + good + "]", 2},
        {"[" + good + R"(,{"func":"ItemModifier"}])", std::nullopt},   // one bad element fails all
        {"[" + good + "] x", std::nullopt},
        {"[" + good + "][]", std::nullopt},
        {"", std::nullopt},
        {good, std::nullopt},   // one object, not a list
        {"null", std::nullopt},
        {"[" + good, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = dogma_modifiers_from_text(c.text);
        if (c.count) {
            ASSERT_TRUE(got) << c.text << ": " << got.error().text;
            EXPECT_EQ(got->size(), *c.count) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
}

// The static-data import stores each modifier object with its keys sorted and
// absent filters as null; the list must read back in its stored order.
TEST(DogmaModifier, ReadsTheImportsStoredForm) {
    // The adjacent literals join into one text without line breaks. The first object has null for
    // its group and the second has no filter keys; both must read as no filter.
    auto got = dogma_modifiers_from_text(
        R"([{"domain":"shipID","func":"LocationRequiredSkillModifier","groupID":null,"modifiedAttributeID":64,)"
        R"("operation":6,"skillTypeID":3300},{"domain":"charID","func":"ItemModifier","modifiedAttributeID":175,)"
        R"("modifyingAttributeID":1083,"operation":2}])");
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, (std::vector<Modifier>{mod("shipID", "LocationRequiredSkillModifier", 64, 0, 6, std::nullopt, 3300),
                                           mod("charID", "ItemModifier", 175, 1083, 2)}));
}

}  // namespace
}  // namespace vantrel::domain
