// The mail screen's first states as a user meets them: the built program under
// `serve` with the session cookie, ESI on a loopback fake in this process that
// hears nothing of the mail page while no pilot may read mail.
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

TEST(MailServe, WithoutACharacterOrAReaderThePageSaysWhatToDo) {
    TempHome home{TempHome::Sealing::UserKey};
    HttpFake esi;
    ServedProgram server(VANTREL_BINARY, home.home(), home.config_home(),
                         {{"VANTREL_ESI_BASE", esi.base_url()}, {"EVE_CONTACT", "pilot@example.com"}});
    ASSERT_TRUE(server.ready()) << server.failure();

    auto page = [&] {
        auto r = server.get("/mail");
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->body : std::string();
    };
    const std::string none = page();
    EXPECT_NE(none.find("<p class=\"muted\">Add a character on <a href=\"/access\">EVE access</a> first.</p>"),
              std::string::npos)
        << none;
    EXPECT_EQ(none.find("mail-bar"), std::string::npos);

    core::CharacterMap pilots;
    pilots[90000001] = pilot_record(90000001, "Ann Pilot");
    pilots[90000001].scopes = {"esi-mail.send_mail.v1", "esi-wallet.read_character_wallet.v1"};
    ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots));
    const std::string no_reader = page();
    EXPECT_NE(no_reader.find("<div class=\"panel\">No pilot has the <b>EVE mail</b> permission yet. Open <a "
                             "href=\"/access\">EVE access</a> and press <b>Update on EVE</b> for each pilot.</div>"),
              std::string::npos)
        << no_reader;
    EXPECT_EQ(no_reader.find("mail-bar"), std::string::npos);
    // The shell's players-online line asks /status; the mail page asks nothing.
    for (const FakeRequest& r : esi.requests()) EXPECT_EQ(r.path, "/status") << r.target;
}

}  // namespace
}  // namespace vantrel::test
