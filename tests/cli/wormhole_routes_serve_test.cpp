// The Map page's six forms as the web view posts them to `vantrel serve` (jobs
// off): refusals of bodies the routes can't read, where each answer sends the
// browser back to, the paste that any other action value means, the scanner
// switch's notes and setting, and a long note cut for the redirect.
#include "base/encoding.hpp"
#include "base/utf8.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::test {
namespace {

constexpr int64_t kJita = 30000142;
// The cases below write this id out as 31000001; a change here has to be made there too.
constexpr int64_t kHole = 31000001;

class WormholeRoutesServe : public ::testing::Test {
protected:
    TempHome home_{TempHome::Sealing::UserKey};

    // Written before the server is started, and into the temporary home, which as a member already
    // exists when SetUp runs.
    void SetUp() override {
        write_installed_universe(MapFixture()
                                     .high_sec(kJita, "Jita")
                                     .wormhole(kHole, 3, "J100001")
                                     .wh_type({"K162", 30579, std::nullopt, 960.0, 2e9, 3e8})
                                     .sql());
    }

    // "303 {location}", or the status and body of any other answer.
    static std::string post(const ServedProgram& server, std::string_view path, std::string_view body) {
        auto r = server.send("POST", path, {"Content-Type: application/x-www-form-urlencoded"}, body);
        if (!r) return "no answer";
        // A redirect without a location comes out as "303 " alone and so matches none of the
        // expected answers.
        if (r->status == 303) return "303 " + r->header("location").value_or("");
        return std::to_string(r->status) + " " + r->body;
    }
};

TEST_F(WormholeRoutesServe, EachFormIsReadRunAndAnsweredWithARedirectToTheMap) {
    ServedProgram server(VANTREL_BINARY, home_.home(), home_.config_home());
    ASSERT_TRUE(server.ready()) << server.failure();
    // One scanner row in form encoding: %09 is the tab between columns, + a space, and the end
    // decodes to 50,0% with a decimal comma.
    const std::string paste = "text=ABC-123%09Cosmic+Signature%09Wormhole%09Unstable+Wormhole%0950%2C0%25";
    const std::string refused = "422 Failed to deserialize form body: ";
    struct Case {
        std::string path, body, want;
    };
    // The cases share one server and run in order. The first paste saves ABC-123 and calls it new;
    // the same paste again saves it without that word; the code is then set on the signature
    // already there, and k162 is stored as K162. `Code` and `code` with a space after it are not
    // the action `code`, so both are taken as pastes. The answer carries `sys` where the system is
    // above 0: 5 gives sys=5, while 0, -4 and a missing system lead to the plain map.
    const Case cases[] = {
        {"/map/sigs", paste, refused + "missing field `system`"},
        {"/map/sigs", "system=x&" + paste, refused + "system: invalid digit found in string"},
        {"/map/sigs", "system=1&system=2", refused + "duplicate field `system`"},
        {"/map/sigs", "system=0", "303 /map?note=That%20paste%20had%20no%20signature%20rows.&bad=1"},
        {"/map/sigs", "system=-4&action=remove_missing", "303 /map?note=Removed%200%20signatures."},
        {"/map/sigs", "system=31000001&action=Code&code=K162&" + paste,
         "303 /map?sys=31000001&note=Saved%201%20signature%28s%29.%20New%20wormhole%3A%20ABC-123."},
        {"/map/sigs", "system=31000001&action=code+&code=K162&" + paste,
         "303 /map?sys=31000001&note=Saved%201%20signature%28s%29."},
        {"/map/sigs", "system=31000001&action=code&sig_id=ABC-123&code=k162",
         "303 /map?sys=31000001&note=Saved%20K162."},
        {"/map/scanner", "system=31000001", refused + "missing field `on`"},
        {"/map/scanner", "on=1", refused + "missing field `system`"},
        {"/map/scanner", "system=31000001&on=yes", refused + "on: invalid digit found in string"},
        {"/map/link", "b=2&system=5", refused + "missing field `a`"},
        {"/map/link", "a=1&b=2&system=5&action=sig",
         "303 /map?sys=5&note=That%20link%20isn%27t%20in%20the%20chain.&bad=1"},
        {"/map/link", "a=1&b=2&action=eol", "303 /map?note=That%20link%20isn%27t%20in%20the%20chain.&bad=1"},
        {"/map/chain", "system=5", refused + "missing field `root`"},
        {"/map/chain", "root=31000001&action=", "303 /map?note=That%20chain%20is%20already%20gone.&bad=1"},
        {"/map/chain", "root=31000001&system=31000001&action=wh-gone",
         "303 /map?sys=31000001&note=That%20chain%20is%20already%20gone.&bad=1"},
        {"/map/import", "",
         "303 /map?note=Nothing%20to%20import%3A%20paste%20the%20text%20from%20a%20chain%27s%20Copy%20"
         "button.&bad=1"},
        {"/map/dscan", "text=x", refused + "missing field `system`"},
        {"/map/dscan", "system=0&text=x",
         "303 "
         "/map?note=That%20isn%27t%20a%20D-scan%3A%20in%20game%2C%20select%20all%20in%20the%20D-scan%20window%20and%"
         "20copy.&bad=1"},
        {"/map/dscan", "system=31000001&text=1%09Rifter%09Rifter%0910+km",
         "303 /map?sys=31000001&note=D-scan%20saved%3A%201%20objects."},
    };
    for (const Case& c : cases) EXPECT_EQ(post(server, c.path, c.body), c.want) << c.path << " " << c.body;

    // The field is read as a number, so `yes` is refused above, while 2 is accepted and means off;
    // 1 means on.
    EXPECT_EQ(post(server, "/map/scanner", "system=31000001&on=2"),
              "303 /map?sys=31000001&note=The%20Probe%20Scanner%20on%20your%20screen%20is%20no%20longer%20read.");
    // Looks at the stored setting as well, since the note alone would not show that the switch was
    // saved.
    EXPECT_EQ(raw_setting("scanner_watch"), R"({"on":false})");
    // A system below 0 still switches the scanner on; it just isn't named in the redirect.
    EXPECT_EQ(post(server, "/map/scanner", "system=-1&on=1"),
              "303 /map?note=The%20map%20fills%20itself%20from%20the%20Probe%20Scanner%20on%20your%20screen.");
    EXPECT_EQ(raw_setting("scanner_watch"), R"({"on":true})");

    // A problem naming a 700-letter system: the note comes back cut to 600 characters.
    const std::string long_name(700, 'X');
    // The full note has 23 characters before the name and 9 after it, 732 in all, so the cut to
    // 600 falls inside the name and the words after it are lost.
    const std::string note = "Line 1: unknown system " + long_name + " or Jita.";
    // The body decodes to one chain line, the long name, `>`, Jita and further fields parted by
    // `|`. The expected note is cut first and encoded after: cutting encoded text would count each
    // %20 as three characters and could split one.
    EXPECT_EQ(post(server, "/map/import", "text=" + long_name + "+%3E+Jita+%7C+-+%7C+-+%7C+first%3D1+last%3D2"),
              "303 /map?note=" + url_encode(truncate_chars(note, 600)) + "&bad=1");
}

}  // namespace
}  // namespace vantrel::test
