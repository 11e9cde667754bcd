// The EVE access screen as the user sees it: pilots in each state, the accounts
// list, the backup block, the application section for each kind of build, the
// star map line, the steps while some are left, and the one panel of a
// characters file that can't be read.
#include "app/access/access_page.hpp"

#include "app/login/sso_request.hpp"
#include "app/server/server_state.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "domain/access/scope_groups.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// SetUp installs this as the built-in client id, so a test runs as a build with the shared
// application unless it calls configure with something else. One case below also configures the
// same id by hand, with spaces around it.
constexpr std::string_view kBuiltIn = "0123456789abcdef0123456789abcdef";

// Copied from the list the login itself uses, so a test pilot with these scopes stays fully
// approved when that list changes. Tests take the copy and erase from it.
std::vector<std::string> all_scopes() { return {SSO_SCOPES.begin(), SSO_SCOPES.end()}; }

// The account comes before the scopes here, the reverse of the order in which the record is
// filled. The owner hash is the same for the pilots it makes, and main, role and needs_relogin
// keep their defaults, so a test sets those on the result.
core::Character pilot(int64_t id, std::string name, std::string account, std::vector<std::string> scopes) {
    return core::Character{.character_id = id, .name = std::move(name), .owner_hash = "o", .scopes = std::move(scopes),
                           .account = std::move(account)};
}

// The text between the first `from` and the `to` after it, both included; empty when absent.
std::string between(const std::string& html, std::string_view from, std::string_view to) {
    const size_t start = html.find(from);
    if (start == std::string::npos) return {};
    // The search for the closing text starts after the whole opening text, so the two can't
    // overlap.
    const size_t end = html.find(to, start + from.size());
    if (end == std::string::npos) return {};
    // The end position is where the closing text begins, so its length is added to keep it. For
    // "<b>x</b>" with "<b>" and "</b>", start is 0 and end is 4, and 4 + 4 - 0 gives all 8
    // characters.
    return html.substr(start, end + to.size() - start);
}

bool has(const std::string& html, std::string_view piece) { return html.find(piece) != std::string::npos; }

// Gives a test its own home folder and a known configuration. GoogleTest builds a new fixture
// object for each test, so files written by one test don't show up in the next. Settings held
// outside the object don't go away with it, which is why TearDown puts them back.
class AccessPage : public ::testing::Test {
protected:
    // Held by pointer so that a test can drop this home and make one with another folder name. It
    // is still alive during TearDown, because members are destroyed after that.
    std::unique_ptr<test::TempHome> home = std::make_unique<test::TempHome>();

    // The starting point is a build with a shared application, no client id of the user's own, and
    // a contact already saved. With no pilots and no star map yet, the page still shows its steps.
    void SetUp() override { configure(std::string(kBuiltIn), std::nullopt, "pilot@example.com"); }
    void TearDown() override {
        // The list of unencrypted files is set through a free function, not through the home, so
        // it would carry over into the next test's backup block if it weren't emptied here.
        set_unencrypted_files({});
        core::set_default_client_id_for_tests(std::nullopt);
        core::reset_config_for_tests();
    }
    // Sets up both sources of the client id: the one built in and the one the user configured. The
    // three arguments have the same type, so a swapped pair still compiles. For built_in, an empty
    // string is how the tests describe a build without a shared application, while nullopt is what
    // TearDown uses to drop the override.
    void configure(std::optional<std::string> built_in, std::optional<std::string> client_id,
                   std::optional<std::string> contact) {
        core::set_default_client_id_for_tests(std::move(built_in));
        home->set_env("EVE_CLIENT_ID", std::move(client_id));
        home->set_env("EVE_CONTACT", std::move(contact));
        // This callback appears word for word in the expected setup forms and in the registration
        // text, so a change here has to be made there too.
        home->set_env("EVE_CALLBACK_URL", "http://localhost:8765/callback");
        // The sign-in paragraph links to this base and shows just its host as the link text, which
        // the last test checks.
        home->set_env("VANTREL_SSO_BASE", "http://127.0.0.1:4567");
        // Has to come after the variables are set, so that the configuration read next is made
        // from the new values and not from those of an earlier call.
        core::reset_config_for_tests();
    }
    // Writes the whole file anew, so a second call replaces the earlier pilots. The path comes
    // from the current configuration, so call configure first if a test needs both. ASSERT_TRUE
    // needs a function that returns void. When it fails it leaves this helper, not the test that
    // called it, which goes on and is still reported as failed.
    void write_pilots(const std::vector<core::Character>& list) {
        core::CharacterMap map;
        // Keyed by character id: two pilots given the same id would leave one record, the later
        // one.
        for (const auto& c : list) map[c.character_id] = c;
        fs::create_directories(core::config()->characters_file.parent_path());
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, map));
    }
    // Just the path. The folder isn't created here, so a test can first render the page without
    // it.
    fs::path backups() const { return home->home() / "Backups"; }
};

// With no pilots the table keeps its header, and one cell spans the seven columns, the last of
// which has no title. The list of account labels is still written, but empty, right after the
// table. A column added to the page means changing both the header and the colspan here.
TEST_F(AccessPage, WithoutPilotsTheTableSaysSo) {
    const std::string html = render_access_page("");
    EXPECT_TRUE(has(html,
                    "<table><thead><tr><th>Pilot</th><th>Account</th><th>Main</th><th>Role</th><th>Status</th><th>"
                    "Missing</th><th></th></tr></thead><tbody><tr><td colspan=\"7\">No characters yet.</td></tr>"
                    "</tbody></table><datalist id=\"accounts\"></datalist>"))
        << html;
}

// Three pilots cover the three states: Ana is Ready, Cy lacks permissions, Bo needs a login. The
// rows are compared as one string, so this also fixes their order, the escaping of names and
// labels, and which actions a row offers.
TEST_F(AccessPage, EachPilotShowsItsStateAndWhatItLacks) {
    std::vector<std::string> some = all_scopes();
    // One missing scope is enough for its group to be named in the Missing column. The fleet scope
    // is erased before the mail one, yet the row reads "EVE mail, Fleet invite", so the order
    // there doesn't come from the order of removal.
    std::erase(some, "esi-fleets.write_fleet.v1");
    std::erase(some, "esi-mail.send_mail.v1");
    // The angle brackets and the ampersand in the name check escaping in two places, the link and
    // the remove button. Bo's account has quotes, which matter inside a value attribute.
    core::Character ana = pilot(1, "Ana <A&B>", "Main", all_scopes());
    ana.main = true;
    ana.role = "trader";
    core::Character bo = pilot(2, "Bo", "Alts \"2\"", all_scopes());
    // Bo has the full list of scopes, but a login that has to be renewed outranks them: the status
    // is "Needs login" and the twelve groups are all listed as missing.
    bo.needs_relogin = true;
    core::Character cy = pilot(3, "Cy", "", some);
    cy.role = "missions";
    // Written in id order 1, 2, 3, while the page is expected to show 1, 3, 2. A table that kept
    // the order of the file would fail.
    write_pilots({ana, bo, cy});

    // Cuts out the rows alone. The header is checked by the test without pilots.
    const std::string body = between(render_access_page(""), "<tbody>", "</tbody>");
    // The compiler joins these pieces with nothing between them, and many are cut in the middle of
    // a tag. A space at the end of a piece is therefore part of the expected markup. A pilot who
    // is already the main gets a label in the third column, the others a button.
    const std::string want =
        // Main first, then by account: Cy's empty label before "Alts".
        "<tbody>"
        R"~(<tr><td><a href="/character/1">Ana &lt;A&amp;B&gt;</a></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="1">)~"
        R"~(<input type="hidden" name="action" value="account"><input name="account" value="Main" list="accounts" )~"
        R"~(placeholder="none: type one" maxlength="40" style="width:9em"><button class="btn sm">Save</button></form></td>)~"
        R"~(<td><b class="good">Main</b></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="1">)~"
        R"~(<input type="hidden" name="action" value="role"><select name="role"><option value="">None</option>)~"
        R"~(<option value="missions">Missions</option><option value="trader" selected>Trader</option></select>)~"
        R"~(<button class="btn sm">Save</button></form></td>)~"
        R"~(<td class="good">Ready</td><td>—</td>)~"
        R"~(<td class="acts-always"><form method="post" action="/login" class="inline"><input type="hidden" )~"
        R"~(name="account" value="Main"><button class="btn sm">Update on EVE</button></form><details class="inline">)~"
        R"~(<summary class="btn sm">Remove</summary><form method="post" action="/access/pilot" class="inline">)~"
        R"~(<input type="hidden" name="id" value="1"><input type="hidden" name="action" value="remove"><button )~"
        R"~(class="btn sm danger">Remove Ana &lt;A&amp;B&gt; from Vantrel</button></form></details></td></tr>)~"

        R"~(<tr><td><a href="/character/3">Cy</a></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="3">)~"
        R"~(<input type="hidden" name="action" value="account"><input name="account" value="" list="accounts" )~"
        R"~(placeholder="none: type one" maxlength="40" style="width:9em"><button class="btn sm">Save</button></form></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="3">)~"
        R"~(<input type="hidden" name="action" value="main"><button class="btn sm">Make main</button></form></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="3">)~"
        R"~(<input type="hidden" name="action" value="role"><select name="role"><option value="">None</option>)~"
        R"~(<option value="missions" selected>Missions</option><option value="trader">Trader</option></select>)~"
        R"~(<button class="btn sm">Save</button></form></td>)~"
        R"~(<td class="warnc">Missing a permission</td><td>EVE mail, Fleet invite</td>)~"
        R"~(<td class="acts-always"><form method="post" action="/login" class="inline"><input type="hidden" )~"
        R"~(name="account" value=""><button class="btn sm">Update on EVE</button></form><details class="inline">)~"
        R"~(<summary class="btn sm">Remove</summary><form method="post" action="/access/pilot" class="inline">)~"
        R"~(<input type="hidden" name="id" value="3"><input type="hidden" name="action" value="remove"><button )~"
        R"~(class="btn sm danger">Remove Cy from Vantrel</button></form></details></td></tr>)~"

        R"~(<tr><td><a href="/character/2">Bo</a></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="2">)~"
        R"~(<input type="hidden" name="action" value="account"><input name="account" value="Alts &quot;2&quot;" )~"
        R"~(list="accounts" placeholder="none: type one" maxlength="40" style="width:9em"><button class="btn sm">)~"
        R"~(Save</button></form></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="2">)~"
        R"~(<input type="hidden" name="action" value="main"><button class="btn sm">Make main</button></form></td>)~"
        R"~(<td><form method="post" action="/access/pilot" class="inline"><input type="hidden" name="id" value="2">)~"
        R"~(<input type="hidden" name="action" value="role"><select name="role"><option value="" selected>None</option>)~"
        R"~(<option value="missions">Missions</option><option value="trader">Trader</option></select>)~"
        R"~(<button class="btn sm">Save</button></form></td>)~"
        R"~(<td class="bad">Needs login</td><td>Wallet, Assets and orders, Skills and clones, Location, Structure )~"
        R"~(markets, EVE mail, Mining ledger, Save fits, Open a market window, Set a destination, Fleet invite, Mark )~"
        R"~(gankers in local</td>)~"
        R"~(<td class="acts-always"><form method="post" action="/login" class="inline"><input type="hidden" )~"
        R"~(name="account" value="Alts &quot;2&quot;"><button class="btn sm">Update on EVE</button></form><details )~"
        R"~(class="inline"><summary class="btn sm">Remove</summary><form method="post" action="/access/pilot" )~"
        R"~(class="inline"><input type="hidden" name="id" value="2"><input type="hidden" name="action" )~"
        R"~(value="remove"><button class="btn sm danger">Remove Bo from Vantrel</button></form></details></td></tr>)~"
        "</tbody>";
    EXPECT_EQ(body, want);
}

// Checks one direction: a scope that a group needs but the login doesn't request fails here, with
// the group's key and the scope in the message. A requested scope that belongs to no group passes.
TEST_F(AccessPage, EveryGroupIsOneTheLoginAsksFor) {
    // Otherwise a pilot who approved everything could never be Ready.
    for (const auto& g : domain::scope_groups)
        for (auto scope : g.scopes)
            EXPECT_NE(std::ranges::find(SSO_SCOPES, scope), SSO_SCOPES.end()) << g.key << ": " << scope;
}

TEST_F(AccessPage, TheAccountsListHoldsEachLabelOnceInByteOrder) {
    // "Main" is used twice and must be listed once, and the pilot without a label must add no
    // empty option. In byte order "<" (0x3C) comes before "M" (0x4D) and "M" before "a" (0x61), so
    // "<x>", "Main", "alts". A sort that ignores case would put "alts" before "Main".
    write_pilots({pilot(1, "A", "Main", {}), pilot(2, "B", "Main", {}), pilot(3, "C", "", {}),
                  pilot(4, "D", "alts", {}), pilot(5, "E", "<x>", {})});
    EXPECT_EQ(between(render_access_page(""), "<datalist", "</datalist>"),
              R"~(<datalist id="accounts"><option value="&lt;x&gt;"><option value="Main"><option value="alts"></datalist>)~");
}

// Renders the page three times: with no backups folder, with files in the folder and a list of
// unencrypted ones, and with no home folder to save in. The expected pieces are joined without a
// gap, so the match also proves that nothing stands between them.
TEST_F(AccessPage, TheBackupBlockListsTheFilesAndWarnsOfPlainOnes) {
    const std::string intro =
        "<h3>Backup</h3><p>Your settings, projects, skill plans and wallet history are encrypted for this user account, "
        "so copying the app's folder to another PC doesn't work. A backup does.</p>";
    const std::string save_form =
        R"~(<form method="post" action="/access/backup" class="inline"><input type="hidden" name="action" )~"
        R"~(value="save"><input type="password" name="password" placeholder="Password, 10+ characters" )~"
        R"~(style="width:210px" autocomplete="off" minlength="10" required><input type="password" name="again" )~"
        R"~(placeholder="Password again" autocomplete="off" required><button class="btn sm">Save a backup</button>)~"
        R"~(</form>)~";
    // The path depends on the temporary home, so this paragraph is built at run time. The OneDrive
    // sentence goes between two fixed ones, and when it is left out the spacing still has to be
    // right.
    auto where = [&](const std::string& folder, bool onedrive) {
        return "<p class=\"muted small\">Saved in <span class=\"mono\">" + folder +
               "</span>. The file is encrypted with your password. <b>Nobody can open it without that password, and it "
               "can't be recovered.</b> Logins are left out." +
               (onedrive ? " <b>That folder syncs to OneDrive, so a copy goes to that account too.</b>" : "") +
               " On a new PC: install Vantrel, copy the file into the same folder there, restore it here, then add your "
               "pilots. Backups from before passwords restore with the box empty.</p>";
    };
    // At this point the backups folder doesn't exist. The page must still offer to save a backup,
    // with neither a restore form nor a warning.
    std::string html = render_access_page("");
    EXPECT_TRUE(has(html, intro + save_form + where(backups().string(), false))) << html;
    EXPECT_FALSE(has(html, "Restore a backup"));
    EXPECT_FALSE(has(html, "Not encrypted"));

    fs::create_directories(backups());
    // The later date is written first, but the page is expected to sort by name: "<odd>.db", then
    // 2025, then 2026. A name ending in .db is enough to be listed, while notes.txt is left out.
    // The files hold a single letter, so the listing doesn't depend on their content.
    for (const char* name : {"Vantrel 2026-03-04 071509.db", "Vantrel 2025-01-01 000000.db", "<odd>.db", "notes.txt"})
        test::write_file(backups() / name, "x");
    // The names appear in the warning in the order given here, joined by a comma and escaped.
    set_unencrypted_files({"vantrel.db", "old <plain-backup>.db"});
    html = render_access_page("");
    // The warning is expected in front of the Backup heading, and the restore form between the
    // save form and the paragraph about the folder.
    EXPECT_TRUE(has(html,
                    "<p class=\"alert bad\">Not encrypted: <b>vantrel.db, old &lt;plain-backup&gt;.db</b>. Anyone who "
                    "can open the app's data folder can read that. Vantrel tries again each time it starts. A file "
                    "with \"plain-backup\" in its name is an old copy: delete it if you don't need it.</p>" +
                        intro + save_form +
                        R"~(<details class="inline"><summary class="btn sm">Restore a backup</summary><form )~"
                        R"~(method="post" action="/access/backup" class="inline"><input type="hidden" name="action" )~"
                        R"~(value="restore"><select name="file"><option value="&lt;odd&gt;.db">&lt;odd&gt;.db</option>)~"
                        R"~(<option value="Vantrel 2025-01-01 000000.db">Vantrel 2025-01-01 000000.db</option>)~"
                        R"~(<option value="Vantrel 2026-03-04 071509.db">Vantrel 2026-03-04 071509.db</option>)~"
                        R"~(</select><input type="password" name="password" placeholder="Its password" )~"
                        R"~(autocomplete="off"><button class="btn sm danger">Replace my data with this backup</button>)~"
                        R"~(</form></details>)~" +
                        where(backups().string(), false)))
        << html;

    // No folder to save in: no block at all (the warning included).
    home->set_env("VANTREL_HOME", std::nullopt);
    // Both variables are cleared before the next render. The list of unencrypted files is still
    // set, so if the warning is gone, that is because there is no folder and not because the list
    // is empty.
    home->set_env("HOME", std::nullopt);
    html = render_access_page("");
    EXPECT_FALSE(has(html, "<h3>Backup</h3>"));
    EXPECT_FALSE(has(html, "Not encrypted"));
}

// The folder name is matched with its case: "OneDrive" brings up the sentence about syncing and
// "onedrive" doesn't.
TEST_F(AccessPage, AFolderUnderOneDriveSaysWhereCopiesGo) {
    struct Case {
        std::string home_name;
        bool onedrive;
    };
    for (const auto& c : {Case{"OneDrive", true}, Case{"onedrive", false}}) {
        // The old home is destroyed first on purpose. A plain assignment would build the new one
        // before destroying the old, and whatever the old one undoes at its end would then happen
        // on top of the new one's setup.
        home.reset();
        home = std::make_unique<test::TempHome>(test::TempHome::Sealing::TestSealer, c.home_name);
        // SetUp ran against the first home, so the variables have to be set again through the new
        // one and the configuration reset.
        configure(std::string(kBuiltIn), std::nullopt, "pilot@example.com");
        // The sentence is searched for together with its neighbours, which fixes its place too.
        // The first case guards the second: if the wording changed, the text would be missing in
        // both, and the "OneDrive" case would fail.
        EXPECT_EQ(has(render_access_page(""), "Logins are left out. <b>That folder syncs to OneDrive, so a copy goes to "
                                              "that account too.</b> On a new PC"),
                  c.onedrive)
            << c.home_name;
    }
}

// Puts one space between scopes and none at either end: the separator is left out while the result
// is still empty, so "a" and "b" give "a b".
std::string scopes_joined() {
    std::string out;
    for (auto s : SSO_SCOPES) out += (out.empty() ? "" : " ") + std::string(s);
    return out;
}

// The built-in id decides which form is shown. With one, the user's own client id is an optional
// field in a folded part; without one, it is a required field at the top. The heading turns to
// "Set up EVE access" when there is no contact, or no client id from either source.
TEST_F(AccessPage, TheApplicationSectionFitsTheBuildAndTheSettings) {
    // Both forms contain this text, the shared one in its folded part and the other one in front
    // of the form.
    const std::string register_text =
        R"~(Register an application at <a href="https://developers.eveonline.com/applications" target="_blank" )~"
        R"~(rel="noopener">developers.eveonline.com</a>. Connection type Authentication &amp; API Access. No client )~"
        R"~(secret (this app uses PKCE). Callback <code>http://localhost:8765/callback</code>. Paste every scope (Copy )~"
        R"~(scopes), including <code>esi-characters.write_contacts.v1</code>.)~";
    // The button carries the complete scope list in its attribute, in the order the login uses.
    const std::string copy = R"~(<button type="button" class="btn sm" data-copy=")~" + scopes_joined() +
                             R"~(">Copy scopes</button>)~";
    // Follows the form in all six cases. This test builds no star map, so the text for one not yet
    // loaded applies throughout.
    const std::string star_map =
        R"~(<p class="muted small">The star map is not loaded yet.</p><form method="post" action="/access/sde" )~"
        R"~(class="inline"><button class="btn sm">Download star map</button></form>)~";
    // Both arguments go in as they are, so the caller passes text that is already escaped. An
    // empty second argument means that the shared application is in use.
    auto shared_build_form = [&](const std::string& contact, const std::string& own) {
        return R"~(<form method="post" action="/access/setup"><label>Contact email or URL <input name="contact" value=")~" +
               contact +
               R"~(" required></label><button type="submit" class="btn sm primary">Save</button><details><summary>Use )~"
               R"~(your own EVE application</summary><p class="muted small">Only needed if you'd rather not use the )~"
               R"~(shared one. )~" +
               register_text +
               R"~( Leave Client ID empty to use the shared application.</p><label>Client ID <input name="client_id" )~"
               R"~(value=")~" +
               own +
               R"~(" placeholder="shared (built in)"></label><label>Callback <input name="callback" )~"
               R"~(value="http://localhost:8765/callback" readonly></label>)~" +
               copy + "</details></form>";
    };
    const std::string shared_note =
        R"~(<p><b class="good">Shared EVE application</b> (built in). Nothing to register: save a contact and add )~"
        R"~(your characters.</p>)~";
    // The button to switch back sends the contact along in a hidden field, so the same value has
    // to appear here and in the form below it. The id is expected in escaped form.
    auto own_note = [](const std::string& id, const std::string& contact) {
        return R"~(<p><b class="warnc">Your own EVE application</b> (client id <code>)~" + id +
               R"~(</code>), set in your settings. This build also has the shared one built in.</p><form method="post" )~"
               R"~(action="/access/shared" class="inline"><input type="hidden" name="contact" value=")~" +
               contact +
               R"~("><button class="btn sm primary">Use the shared application</button></form><p class="muted )~"
               R"~(small">Logins belong to the application that approved them: after switching, press Update on EVE )~"
               R"~(once per account below.</p>)~";
    };
    auto own_build_form = [&](const std::string& own, const std::string& contact) {
        return "<p>" + register_text +
               R"~(</p><form method="post" action="/access/setup"><label>Client ID <input name="client_id" value=")~" +
               own + R"~(" required></label><label>Contact email or URL <input name="contact" value=")~" + contact +
               R"~(" required></label><label>Callback <input name="callback" value="http://localhost:8765/callback" )~"
               R"~(readonly></label><button type="submit" class="btn sm primary">Save</button>)~" +
               copy + "</form>";
    };

    struct Case {
        std::string name;
        std::string built_in;
        std::optional<std::string> client_id, contact;
        std::string want;
    };
    // In the second case the configured id is the built-in one with a space on both sides, and it
    // still counts as the shared application: the spaces are ignored and the Client ID field stays
    // empty. In the third, the contact "unset" counts as none, so its field is empty and the
    // heading asks for setup.
    const Case cases[] = {
        {"the shared application", std::string(kBuiltIn), std::nullopt, "me@x.example",
         "<h3>EVE application</h3>" + shared_note + shared_build_form("me@x.example", "")},
        {"the built-in id configured", std::string(kBuiltIn), " " + std::string(kBuiltIn) + " ", "me@x.example",
         "<h3>EVE application</h3>" + shared_note + shared_build_form("me@x.example", "")},
        {"an own id, no contact", std::string(kBuiltIn), "my-app", "unset",
         "<h3>Set up EVE access</h3>" + own_note("my-app", "") + shared_build_form("", "my-app")},
        {"an own id and a contact to escape", std::string(kBuiltIn), "<app>", "\"me\"@x.example",
         "<h3>EVE application</h3>" + own_note("&lt;app&gt;", "&quot;me&quot;@x.example") +
             shared_build_form("&quot;me&quot;@x.example", "&lt;app&gt;")},
        {"no built-in id, none configured", "", std::nullopt, "me@x.example",
         "<h3>Set up EVE access</h3>" + own_build_form("", "me@x.example")},
        {"no built-in id, an own one", "", "my-app", "me@x.example",
         "<h3>EVE application</h3>" + own_build_form("my-app", "me@x.example")},
    };
    for (const auto& c : cases) {
        configure(c.built_in, c.client_id, c.contact);
        // The first h3 on the page belongs to this section, because the steps in front of it have
        // none. The cut runs to the end of the star map form, both ends included, so text added
        // anywhere in between fails the comparison.
        EXPECT_EQ(between(render_access_page(""), "<h3>", "Download star map</button></form>"), c.want + star_map)
            << c.name;
    }
}

TEST_F(AccessPage, TheStarMapLineSaysWhichBuildIsLoaded) {
    // Renders the page anew on each call, so the second check sees the star map built in between.
    // The cut starts where the shared build's form closes and stops inside the next form's tag, so
    // the text of the button isn't compared.
    auto line = [] { return between(render_access_page(""), "</details></form>", "action=\"/access/sde\""); };
    EXPECT_EQ(line(), R"~(</details></form><p class="muted small">The star map is not loaded yet.</p><form method="post" action="/access/sde")~");
    // An empty set of data is enough, since the line shows the build number passed here and
    // nothing about the content.
    ASSERT_TRUE(core::build_universe_db(core::universe_db_path(), 3044337, {}));
    EXPECT_EQ(line(), R"~(</details></form><p class="muted small">Star map build 3044337 is loaded.</p><form method="post" action="/access/sde")~");
}

TEST_F(AccessPage, TheStepsShowUntilAllAreDone) {
    // The three step texts start after the opening li tag, so the same string serves for a step
    // still to do and for one that is done.
    const std::string contact_step =
        R"~(<b>Save a contact email or URL</b> <span class="muted small">CCP asks every tool to say who runs it. It )~"
        R"~(goes with each request to EVE&#39;s servers, nowhere else.</span></li>)~";
    const std::string star_map_step =
        R"~(<b>Star map</b> <span class="muted small">Downloads by itself once the contact is saved (about 100 MB, )~"
        R"~(once; then only when CCP changes it).</span></li>)~";
    const std::string pilots_step =
        R"~(<b>Add your characters</b> <span class="muted small">Add a character on EVE access and approve it in the )~"
        R"~(browser. Give each EVE account a label so alts group together.</span></li>)~";
    const std::string head = R"~(<section class="panel"><header><h2>EVE access</h2></header><div class="scroll body">)~";

    // Without a contact, pilots or a star map, none of the three steps is done.
    configure(std::string(kBuiltIn), std::nullopt, std::nullopt);
    std::string html = render_access_page("");
    // Matching from the very start of the page fixes the list directly under the header, and the
    // h3 at the end shows that no fourth step follows.
    EXPECT_TRUE(html.starts_with(head + R"~(<ol class="steps"><li class="todo">)~" + contact_step +
                                 R"~(<li class="todo">)~" + star_map_step + R"~(<li class="todo">)~" + pilots_step +
                                 "</ol><h3>"))
        << html;

    configure(std::string(kBuiltIn), std::nullopt, "me@x.example");
    // A pilot without scopes or an account label is enough to finish the last step. With the
    // contact saved too, the star map is what keeps the list on the page, and finished steps stay
    // in it, marked as done.
    write_pilots({pilot(1, "Ana", "", {})});
    html = render_access_page("");
    EXPECT_TRUE(html.starts_with(head + R"~(<ol class="steps"><li class="done">)~" + contact_step +
                                 R"~(<li class="todo">)~" + star_map_step + R"~(<li class="done">)~" + pilots_step +
                                 "</ol><h3>"))
        << html;

    // The contact and the pilot are still there, so this completes the last open step. The list
    // then goes away as a whole, instead of staying with three finished steps, and the first
    // section follows the header directly.
    ASSERT_TRUE(core::build_universe_db(core::universe_db_path(), 3044337, {}));
    html = render_access_page("");
    EXPECT_TRUE(html.starts_with(head + "<h3>")) << html;
    EXPECT_FALSE(has(html, "steps"));
}

// Compares the complete page, so a file that fails to parse may not be shown as an empty list of
// pilots with forms around it. The account label passed in doesn't appear either.
TEST_F(AccessPage, AnUnreadableCharactersFileIsTheWholeScreen) {
    test::write_file(core::config()->characters_file, "{ broken");
    EXPECT_EQ(render_access_page("Main"),
              R"~(<section class="panel"><header><h2>EVE access</h2></header><div class="scroll"><p class="bad">)~"
              R"~(Couldn't open the character file.</p></div></section>)~");
}

TEST_F(AccessPage, TheRestFollowsInItsOrder) {
    write_pilots({pilot(1, "Ana", "Main", {})});
    // The argument fills the label field of the form that adds a character. Its brackets check
    // that it is escaped.
    const std::string html = render_access_page("Fleet <2>");
    const std::string sign_in =
        R"~(<p>Every permission EVE asks for is granted from this page. One approval covers the screens below. If the )~"
        R"~(browser is signed into a different account, log out at <a href="http://127.0.0.1:4567" target="_blank" )~"
        R"~(rel="noopener">127.0.0.1</a> first.</p>)~";
    // Ends with the opening table tag, so the pilots' table has to follow the form directly.
    const std::string add =
        R"~(<form method="post" action="/login" class="inline"><input name="account" value="Fleet &lt;2&gt;" )~"
        R"~(placeholder="Account label"><button class="btn sm primary">Add a character</button></form><table>)~";
    const std::string labels_note =
        "</datalist><p class=\"muted small\">Account: your own name for the EVE account a pilot is on (EVE doesn't "
        "tell). Pilots with the same one are grouped, and each account gets a Play button. Main: the pilot the app uses "
        "when it needs one (prices, fees, routes) and none is online. Role adds panels: Missions shows level 4 hull "
        "readiness on the pilot's page; Trader is the pilot whose skills and standings set market fees and whose orders "
        "the Flip finder reads. Remove deletes the pilot's login from this PC; to also revoke it at CCP, use the Third "
        "Party Applications page of your EVE account.</p>";
    // Apostrophes in these descriptions are expected as entities, while the paragraph under the
    // pilots' table has them as plain characters. The comparison is exact, so the difference has
    // to be kept.
    const std::string covers =
        "<h3>What the approval covers</h3><ul class=\"tidy\"><li><b>Wallet</b>: Finances, the wallet tab, and net "
        "worth.</li><li><b>Assets and orders</b>: Hangars, fittings, contracts, loyalty points, and your market "
        "orders.</li><li><b>Skills and clones</b>: The training queue, what you can fly, and jump clones.</li><li><b>"
        "Location</b>: Where you are, for the chain map and the fleet strip.</li><li><b>Structure markets</b>: The "
        "Market screen finds the player structures you can dock at (public, corporation, alliance) and reads their "
        "markets, without docking.</li><li><b>EVE mail</b>: The Mail screen: read, send and clean up every pilot&#39;s "
        "mail, and the unread count.</li><li><b>Mining ledger</b>: Ore mined, by day.</li><li><b>Save fits</b>: Save "
        "to game on Fittings adds the fit you made to that pilot&#39;s fittings.</li><li><b>Open a market window</b>: "
        "The Open button on flips and the trade ticket.</li><li><b>Set a destination</b>: Routes can set the "
        "autopilot.</li><li><b>Fleet invite</b>: The flag on the fleet strip invites your other online pilots.</li>"
        "<li><b>Mark gankers in local</b>: Gank Watch sets one gank to -5 (orange) and repeat gankers to -10 "
        "(red).</li></ul>";
    // Ends with the Backup heading, so the backup block has to come right after the table of
    // permissions.
    const std::string permissions =
        "<h3>Permissions</h3><p class=\"muted small\">Everything else is read-only. Vantrel never sends keys or clicks "
        "to the game. Play presses the launcher's own Play button; it never touches the game.</p><table><tr><td><b>"
        "Contacts</b></td><td>Gank watch only, and it is off by default: marks gankers -5 / -10 and only ever removes "
        "contacts it added.</td></tr><tr><td><b>Waypoints</b></td><td>Set destination and Add waypoint, as the pilot "
        "you pick.</td></tr><tr><td><b>Open a window</b></td><td>Open in game (market details) and Donate (shows the "
        "recipient&#39;s info).</td></tr><tr><td><b>Fleet</b></td><td>Fleet invite: your fleet boss invites your "
        "other online pilots. You form and accept the fleet in game.</td></tr><tr><td><b>Saved fits</b></td><td>Save "
        "to game on Fittings adds the fit on screen to the pilot you pick. It never changes or deletes the fits "
        "already there.</td></tr><tr><td><b>Mail</b></td><td>The Mail screen reads your pilots&#39; mail, sends what "
        "you write and press Send on, and marks read, labels or deletes the mails you choose. Nothing is sent or "
        "deleted without you pressing the button.</td></tr></table><h3>Backup</h3>";
    const std::string about =
        "<h3>About</h3><p><a href=\"/update\">Updates</a>: check for a newer version now, or turn the daily check "
        "off.</p><p class=\"muted small\">Credits:</p><ul class=\"small\"><li>CCP Games: ESI and the static data "
        "export</li><li>zKillboard: kill data for Gank watch and Who lives here</li><li>Fuzzwork: market "
        "aggregates</li><li>EVE-Scout: Thera and Turnur signatures</li><li>EVE University wiki: mission and site "
        "reports (CC BY-SA)</li><li>The Inter Project Authors: the Inter font (SIL Open Font License)</li></ul><p "
        "class=\"muted small\">Third-party licences: THIRD-PARTY-LICENSES.txt in the install folder.</p><p "
        "class=\"muted small\"></p><p class=\"muted small\">Something wrong? <a href=\"/report\">Problem report</a>: "
        "version, setup, and the app log with your names and logins taken out, ready to paste where you ask for "
        "help.</p></div></section>";

    // Marks where the last match ended. The search for the next piece starts there, so a piece
    // that stands too early on the page isn't found, even though its text is present.
    size_t at = 0;
    for (const std::string& piece : {sign_in + add, labels_note, covers + permissions, about}) {
        const size_t found = html.find(piece, at);
        // Ends the test at the first missing piece, because the position computed from a failed
        // search would make the later checks meaningless.
        ASSERT_NE(found, std::string::npos) << piece << "\nafter " << at << " in\n" << html;
        at = found + piece.size();
    }
    // The last piece must end exactly where the page does, so nothing may follow the closing
    // section tag.
    EXPECT_EQ(at, html.size());
    // The loop allows text before the first piece and between pieces. This check and the next fill
    // two of those gaps by requiring neighbours to touch: the star map form and the sign-in text
    // here, the end of the backup block and the About heading below.
    EXPECT_TRUE(has(html, "Download star map</button></form>" + sign_in)) << "the application section comes first";
    EXPECT_TRUE(has(html, "</p><h3>About</h3>")) << "the backup block comes before";
}

}  // namespace
}  // namespace vantrel::app
