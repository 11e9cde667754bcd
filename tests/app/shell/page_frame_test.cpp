// The shell around a page: which title, section and tabs a page gets, the fleet
// strip from the characters file, the status bar, the page data block, and the
// 500 answer when the template fails.
#include "app/shell/page_frame.hpp"

#include "app/shell/players_online.hpp"
#include "app/server/server_state.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::TempHome;

// Each test gets its own temporary home, a ServerState holding the compiled shell template, and a
// starter that refuses every status thread. Notes, pilots and the player count reach the page
// through free functions and the configured files, not through state_, so SetUp and TearDown have
// to reset them by hand.
class ShellFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The status note is set through a free function that takes no ServerState, so text left
        // by one test would show in the next one's status bar. AnswersTheFramedDocument expects an
        // empty status-note span.
        test::clear_shell_lines();
        // No page of these tests may start a real status refresh.
        previous_ = set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        // A null body with a negative lifetime replaces whatever count was stored before. Without
        // it a test that expects no Tranquility line could find an older number.
        store_server_status(nullptr, -1);
        auto env = load_shell_templates();
        // A fatal failure here makes gtest skip the test body, and it keeps the next line from
        // dereferencing a result that holds an error.
        ASSERT_TRUE(env) << env.error().text;
        state_.shell_templates = *env;
    }
    // gtest runs this even when the assertion in SetUp fails. previous_ is already set by then,
    // because the starter is swapped before the templates load.
    void TearDown() override {
        set_status_thread_starter(previous_);
        test::clear_shell_lines();
    }

    // Builds the whole map from the given list, so each call describes the complete file and not
    // an addition to it. A repeated id keeps the last pilot. The assertion ends this helper alone;
    // the calling test goes on.
    void write_pilots(const std::vector<core::Character>& pilots) {
        core::CharacterMap m;
        for (const auto& c : pilots) m[c.character_id] = c;
        ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, m));
    }

    static core::Character pilot(int64_t id, std::string name, std::string account, bool main = false,
                                 std::string role = "", bool relogin = false) {
        core::Character c;
        c.character_id = id;
        c.name = std::move(name);
        // Derived from the id so that pilots differ in it: 90000001 gets "hash90000001".
        c.owner_hash = "hash" + std::to_string(id);
        c.account = std::move(account);
        c.main = main;
        c.role = std::move(role);
        c.needs_relogin = relogin;
        return c;
    }

    // Renders through the same entry point as a real answer, with a fixed piece of markup as
    // content. Tests look for that markup unescaped inside the main element.
    Response page(std::string_view key, std::string_view path, std::optional<std::string_view> tab = std::nullopt,
                  std::optional<int64_t> character = std::nullopt,
                  std::optional<std::string_view> character_tab = std::nullopt) {
        return shell_page_render(state_, key, path, tab, character, character_tab, "<p id=\"c\">content</p>");
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempHome home_;
    ServerState state_;
    ThreadStarter previous_;
};

// The ids (or labels) whose "on" member is true, in order.
std::vector<std::string> on_members(const json::value& list, std::string_view name) {
    // Reading through at() and the as_ calls makes a missing or wrongly typed member throw, so a
    // context of the wrong shape fails the test instead of counting as "not on".
    std::vector<std::string> out;
    for (const auto& v : list.as_array())
        if (v.as_object().at("on").as_bool()) out.emplace_back(v.as_object().at(name).as_string());
    return out;
}

// Folds a tab list into one line, with a star behind each tab that is on: two tabs with the first
// on give "Flip finder*, My orders". An empty list gives an empty text, which is how the cases
// below spell "no tabs".
std::string tab_line(const json::value& tabs) {
    std::string out;
    for (const auto& v : tabs.as_array()) {
        const auto& o = v.as_object();
        if (!out.empty()) out += ", ";
        out += std::string(o.at("label").as_string()) + (o.at("on").as_bool() ? "*" : "");
    }
    return out;
}

// Checks the context before any template sees it, so a failure here points at the choice of title,
// section or tabs and not at the markup. Each row runs with no pilots on file.
TEST_F(ShellFrame, PageKeyAndPathChooseTitleSectionAndTabs) {
    struct Case {
        std::string key, path;
        std::optional<std::string> tab;
        // Also decides whether pilot tabs are expected: show_tabs must be true exactly when this
        // holds an id.
        std::optional<int64_t> character;
        std::optional<std::string> character_tab;
        std::string title, section, section_label, section_tabs;
        std::vector<std::string> rail_on;
        std::string pilot_tabs;   // empty when none are shown
    };
    // No star here: a character page lies in the Command section but is none of its tabs.
    const std::string command = "Fleet overview, Finances, Alts, Clones";
    // No star here either: the unknown tab "bogus" lights nothing and does not fall back to
    // Overview.
    const std::string all_pilot_tabs = "Overview, Skills, Assets, Wallet, Fittings, Loyalty, Contracts, Alerts";
    // The rows pair inputs that are easy to confuse. "orders" and "flips" share the path /flips
    // and differ in key and tab, while the unknown tab "deals" stays on Flip finder. "login" keeps
    // its own title but lights the access entry that belongs to its path. "update" lights no
    // section and no rail entry.
    const Case cases[] = {
        {"orders", "/flips", "orders", {}, {}, "My orders", "trading", "Trading",
         "Flip finder, My orders*, PLEX invest, LP store", {"orders"}, ""},
        {"flips", "/flips", {}, {}, {}, "Flip finder", "trading", "Trading",
         "Flip finder*, My orders, PLEX invest, LP store", {"flips"}, ""},
        {"flips", "/flips", "deals", {}, {}, "Flip finder", "trading", "Trading",
         "Flip finder*, My orders, PLEX invest, LP store", {"flips"}, ""},
        {"login", "/access", {}, {}, {}, "Add a character", "settings", "Settings",
         "EVE access*, Client previews, Window Layouts, Overview", {"access"}, ""},
        {"character", "/character/90000001", {}, 90000001, {}, "Character", "command", "Command", command, {},
         "Overview*, Skills, Assets, Wallet, Fittings, Loyalty, Contracts, Alerts"},
        {"character", "/character/90000001/skills", "skills", 90000001, "skills", "Character", "command", "Command",
         command, {}, "Overview, Skills*, Assets, Wallet, Fittings, Loyalty, Contracts, Alerts"},
        {"character", "/character/90000001/bogus", "bogus", 90000001, "bogus", "Character", "command", "Command",
         command, {}, all_pilot_tabs},
        {"mail", "/mail", {}, {}, {}, "Mail", "mail", "Mail", "", {"mail"}, ""},
        {"dashboard", "/", {}, {}, {}, "Fleet overview", "command", "Command",
         "Fleet overview*, Finances, Alts, Clones", {"dashboard"}, ""},
        {"update", "/update", {}, {}, {}, "Character", "", "", "", {}, ""},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> tab, ctab;
        if (c.tab) tab = *c.tab;
        if (c.character_tab) ctab = *c.character_tab;
        TemplateContext ctx = shell_context(c.key, c.path, tab, c.character, ctab, "x");
        const std::string label = c.key + " " + c.path;
        EXPECT_EQ(ctx.at("title").as_string(), c.title) << label;
        // A page lights one section or none, so the expected list has one entry or is empty.
        std::vector<std::string> section_on = c.section.empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.section};
        EXPECT_EQ(on_members(ctx.at("sections"), "id"), section_on) << label;
        EXPECT_EQ(ctx.at("section_label").as_string(), c.section_label) << label;
        EXPECT_EQ(tab_line(ctx.at("section_tabs")), c.section_tabs) << label;
        EXPECT_EQ(on_members(ctx.at("rail"), "id"), c.rail_on) << label;
        EXPECT_EQ(ctx.at("show_tabs").as_bool(), c.character.has_value()) << label;
        // The tab list is compared just for pages with a character; for the others show_tabs being
        // false is what counts.
        if (c.character) {
            EXPECT_EQ(tab_line(ctx.at("tabs")), c.pilot_tabs) << label;
            EXPECT_EQ(ctx.at("character_id").as_int64(), *c.character) << label;
        } else {
            // The member must be present and null. Leaving it out would make at() throw.
            EXPECT_TRUE(ctx.at("character_id").is_null()) << label;
        }
        // The rail and the action list keep their full length on every page of the table; a page
        // changes which entries are on, not how many there are.
        EXPECT_EQ(ctx.at("rail").as_array().size(), 24u);
        EXPECT_EQ(ctx.at("actions").as_array().size(), 8u);
        // The same version stands in the stylesheet, script and footer pieces of
        // AnswersTheFramedDocument, and the date on the next line in its ESI span, so these places
        // change together.
        EXPECT_EQ(ctx.at("version").as_string(), "0.7.23");
        EXPECT_EQ(ctx.at("compat").as_string(), "2026-08-18");
    }
}

TEST_F(ShellFrame, AnswersTheFramedDocument) {
    Response r = page("orders", "/flips", "orders");
    ASSERT_EQ(r.status, 200u) << r.body;
    EXPECT_EQ(r.content_type(), "text/html; charset=utf-8");
    EXPECT_EQ(r.headers.get("cache-control"), "no-cache");
    const std::string& b = r.body;
    // Links that come from the context pass through the escaper, which also turns a slash into
    // &#x2f;, so "/flips" is searched for as "&#x2f;flips". Links written in the template itself,
    // such as /static/style.css, keep their plain slashes.
    const std::vector<std::string> pieces = {
        "<title>My orders — Vantrel</title>",
        R"(<link rel="stylesheet" href="/static/style.css?v=0.7.23&amp;a=28">)",
        R"(<a href="&#x2f;flips" class="on" aria-current="page" aria-label="Trading"><svg viewBox="0 0 24 24")",
        R"(<a href="&#x2f;mail" aria-label="Mail"><svg)",
        "<h1>Trading</h1>\n<nav class=\"sectabs\" aria-label=\"Trading screens\">"
        R"(<a href="&#x2f;flips">Flip finder</a><a href="&#x2f;flips?tab=orders" class="on" aria-current="page">My orders</a>)"
        R"(<a href="&#x2f;plex">PLEX invest</a><a href="&#x2f;lp">LP store</a></nav>)",
        "<main class=\"content\">\n<p id=\"c\">content</p>\n</main>",
        R"(<footer class="statusbar"><span class="status-note"></span><span class="grow"></span>)"
        R"(<a class="status-update" href="/update" hidden></a><a class="muted" href="/update">Vantrel 0.7.23</a>)"
        R"(<span>ESI 2026-08-18</span></footer>)",
        R"(<script src="/static/shell.js?v=0.7.23&amp;a=16"></script>)",
    };
    for (const auto& p : pieces) EXPECT_NE(b.find(p), std::string::npos) << p;
    // The bottom section follows the spacer and the launcher.
    EXPECT_LT(b.find("rail-grow"), b.find("data-launch"));
    // Works as a pair with the comparison before it: the launcher must follow the spacer and
    // precede Settings. If the launcher were missing, find would give npos, the largest size, and
    // this line would fail.
    EXPECT_LT(b.find("data-launch"), b.find("aria-label=\"Settings\""));
    EXPECT_EQ(b.find("rail-donate"), std::string::npos) << "no support character, no donate button";
    EXPECT_EQ(b.find("donate-pop"), std::string::npos);
    EXPECT_EQ(b.find("Tranquility"), std::string::npos) << "no player count at hand";

    // The Mail section has an empty tab list and the page has no character, so both navigation
    // bars must be left out entirely, not drawn empty. The heading stays.
    Response mail = page("mail", "/mail");
    EXPECT_NE(mail.body.find("<h1>Mail</h1>"), std::string::npos);
    EXPECT_EQ(mail.body.find("class=\"sectabs\""), std::string::npos);
    EXPECT_EQ(mail.body.find("class=\"subnav\""), std::string::npos);

    // Overview links to the bare character path and the other tabs add a segment to it. The tab is
    // passed twice, once as the request's tab and once as the character tab.
    Response pilot_page = page("character", "/character/90000001/skills", "skills", 90000001, "skills");
    EXPECT_NE(pilot_page.body.find(R"(<nav class="subnav"><a href="/character/90000001">Overview</a>)"
                                   R"(<a href="/character/90000001/skills" class="on">Skills</a>)"),
              std::string::npos);
}

// The shell is rendered once around a mark and kept cut at it: every page is
// still the template's whole render of that page, whatever the content, and a
// value of the shell that changes shows on the next page.
TEST_F(ShellFrame, EachPageIsTheTemplatesWholeRender) {
    struct Page {
        std::string key, path;
        std::optional<std::string> tab;
        std::optional<int64_t> character;
    };
    const Page pages[] = {{"dashboard", "/", {}, {}},
                          {"orders", "/flips", "orders", {}},
                          {"character", "/character/90000001/skills", "skills", 90000001}};
    // A name or content holding this text has to come through like any other. The hex escape
    // before "shell" ends there because s is not a hex digit; a word starting with a to f would be
    // swallowed into the escape and change the byte.
    const std::string mark = "\x01\x02shell content\x02\x01";
    // Empty content, plain markup, text that looks like a template tag and must not be evaluated a
    // second time, the mark itself, and 200,000 bytes to cover a large page.
    const std::string contents[] = {"", "<p>market</p>", "{{ content }}", mark, std::string(200'000, 'x')};
    // The reference: one direct render with the content inside the context. A failed render comes
    // back as an "error: " text, so it shows up as a mismatch instead of a bad dereference.
    auto whole = [&](const Page& p, const std::string& content) {
        auto html = state_.shell_templates->render(kShellTemplateName,
                                                   shell_context(p.key, p.path, p.tab, p.character, p.tab, content));
        return html ? *html : "error: " + html.error().text;
    };
    auto framed = [&](const Page& p, const std::string& content) {
        return shell_page_render(state_, p.key, p.path, p.tab, p.character, p.tab, content).body;
    };
    // Two rounds of 3 pages by 5 contents make 30 comparisons. The first runs without pilots; the
    // write at its end puts a new pilot into the strip, so in the second a frame kept from the
    // first would no longer match.
    for (int round = 0; round < 2; ++round) {
        for (const auto& p : pages)
            for (const auto& content : contents) EXPECT_EQ(framed(p, content), whole(p, content)) << p.path;
        // A pilot's name holding the mark: the frame is not cut at a wrong place.
        write_pilots({pilot(90000001, "Ana" + mark, "Main")});
    }

    set_status_text("Saving the star map");
    EXPECT_NE(framed(pages[0], "").find("Saving the star map"), std::string::npos);
    // The text is changed after a page has already shown the first one, so a frame that kept the
    // old note would be caught here.
    set_status_text("Restoring a backup");
    store_server_status(json::parse(R"({"players":31000})"), kServerStatusLifetime);
    const std::string now = framed(pages[0], "");
    EXPECT_NE(now.find("Restoring a backup"), std::string::npos);
    EXPECT_NE(now.find("<b>31,000</b> online"), std::string::npos);
    // After a new note, a new count and the pilot with the odd name, the framed page must still
    // equal a direct render byte for byte.
    EXPECT_EQ(now, whole(pages[0], ""));
}

// Pins the grouping rules. Account names are compared with their case, so "Main Fleet" and "main
// fleet" are two groups, and pilots with an empty account go under "Unassigned". Groups come in
// byte order, capitals first: M, U, then m. Inside a group names decide, not ids: Eve (90000005)
// stands before Gamma (90000003).
TEST_F(ShellFrame, TheFleetStripGroupsPilotsByAccount) {
    write_pilots({
        pilot(90000001, "Alpha", "Main Fleet", true, "Trader"),
        pilot(90000002, "Beta", "main fleet", false, "", true),
        pilot(90000003, "Gamma", ""),
        pilot(90000004, "Delta", "Main Fleet", false, "Hauler"),
        pilot(90000005, "Eve <b>&\"'/", ""),
    });
    TemplateContext ctx = shell_context("character", "/character/90000001", std::nullopt, 90000001, std::nullopt, "");
    // Comparing the serialized text also pins the order of groups, pilots and members. Names are
    // still raw here, since escaping happens when the template prints them.
    EXPECT_EQ(json::serialize(ctx.at("fleet")),
              R"([{"account":"Main Fleet","pilots":[)"
              R"({"id":90000001,"login":"","main":true,"name":"Alpha","role":"Trader"},)"
              R"({"id":90000004,"login":"","main":false,"name":"Delta","role":"Hauler"}]},)"
              R"({"account":"Unassigned","pilots":[)"
              R"({"id":90000005,"login":"","main":false,"name":"Eve <b>&\"'/","role":""},)"
              R"({"id":90000003,"login":"","main":false,"name":"Gamma","role":""}]},)"
              R"({"account":"main fleet","pilots":[)"
              R"({"id":90000002,"login":"needs login","main":false,"name":"Beta","role":""}]}])");
    // The strip has three groups, yet the line counts two accounts; the pilots under "Unassigned"
    // still count towards the five.
    EXPECT_EQ(ctx.at("fleet_line").as_string(), "2 accounts · 5 pilots");

    Response r = page("character", "/character/90000001", std::nullopt, 90000001);
    ASSERT_EQ(r.status, 200u);
    const std::string& b = r.body;
    // The small line under a name shows the role if there is one, "needs login" for Beta, who has
    // no role and needs a new login, and "signed in" when both are empty. The account is
    // percent-encoded in a link ("Main%20Fleet") but stays readable in data-play and in the
    // titles.
    const std::vector<std::string> pieces = {
        "<span class=\"top-info\"><span>2 accounts · 5 pilots</span>",
        R"(<a class="pilot on" href="/character/90000001" title="Alpha"><span class="ring">)"
        R"(<img src="https://images.evetech.net/characters/90000001/portrait?size=64" alt="" loading="lazy"></span>)"
        R"(<span class="who"><b>Alpha <span class="star">★</span></b><span>Trader</span></span></a>)",
        R"(<a class="pilot" href="/character/90000004" title="Delta">)",
        R"(<b>Delta</b><span>Hauler</span>)",
        R"(<button class="play-sm" type="button" data-play="Main Fleet" title="Press Play for Main Fleet in the EVE launcher">▶</button>)"
        R"(<a class="add-sm" href="/access?account=Main%20Fleet" title="EVE access for Main Fleet">+</a>)",
        R"(title="Eve &lt;b&gt;&amp;&quot;&#x27;&#x2f;")",
        R"(<b>Eve &lt;b&gt;&amp;&quot;&#x27;&#x2f;</b><span>signed in</span>)",
        R"(<b>Gamma</b><span>signed in</span></span></a><a class="add-sm" href="/access?account=" title="EVE access for Unassigned">+</a>)",
        R"(<b>Beta</b><span>needs login</span>)",
        R"(data-play="main fleet")",
    };
    for (const auto& p : pieces) EXPECT_NE(b.find(p), std::string::npos) << p;
    // "Unassigned" is a label for an empty account name, so that group gets no play button, and
    // its add link carries an empty account.
    EXPECT_EQ(b.find("data-play=\"Unassigned\""), std::string::npos);
    EXPECT_EQ(b.find("<b>Eve <b>"), std::string::npos) << "names never reach the page as markup";
}

// A characters file that cannot be read costs the page its strip and fleet line, not its answer:
// the status stays 200.
TEST_F(ShellFrame, AnUnreadableCharactersFileGivesAnEmptyStrip) {
    const auto file = core::config_copy().characters_file;
    // The folder may not exist yet in a new home, and the file cannot be written without it.
    std::filesystem::create_directories(file.parent_path());
    test::write_file(file, "this is not a characters file");
    Response r = page("dashboard", "/");
    ASSERT_EQ(r.status, 200u);
    // The end block directly follows the opening of the strip, which proves that no group was
    // drawn in between.
    EXPECT_NE(r.body.find("<div class=\"fleet\" aria-label=\"Your pilots\">\n<div class=\"fleet-end\">"),
              std::string::npos);
    EXPECT_NE(r.body.find("<span class=\"top-info\"><span title=\"EVE time (UTC)\">"), std::string::npos)
        << "no fleet line";
    // An empty text and not null, because as_string would throw on null.
    EXPECT_EQ(shell_context("dashboard", "/", {}, {}, {}, "").at("fleet_line").as_string(), "");
}

TEST_F(ShellFrame, TheStatusBarShowsNotesAndTheTopBarThePlayerCount) {
    set_status_text("Saving the star map… 40 MB <of> 90");
    // One file name in the list is enough to bring up the warning. The expected link shows general
    // words instead of the name.
    set_unencrypted_files({"vantrel.db"});
    store_server_status(json::parse(R"({"players":1234567})"), kServerStatusLifetime);
    Response r = page("market", "/market");
    ASSERT_EQ(r.status, 200u);
    // With a note set, the span gains the class "info" and its angle brackets are escaped. The
    // warning sits between the note and the spacer; AnswersTheFramedDocument shows the same bar
    // with neither.
    EXPECT_NE(r.body.find(R"(<footer class="statusbar"><span class="status-note info">Saving the star map… 40 MB &lt;of&gt; 90</span>)"
                          R"(<a class="warn" href="/access" title="See Backup on EVE access">Some data isn't encrypted</a>)"
                          R"(<span class="grow"></span><a class="status-update" href="/update" hidden></a>)"),
              std::string::npos)
        << r.body;
    // The longer raw string delimiter is needed because the title ends in a parenthesis followed
    // by a quote, which would close a plain raw string too early.
    EXPECT_NE(r.body.find(R"x(<span title="Players on Tranquility (ESI, a minute old at most)"><i class="dot on"></i>)x"
                          R"x(Tranquility · <b>1,234,567</b> online</span>)x"),
              std::string::npos);
}

TEST_F(ShellFrame, ThePageDataBlockCannotEndItsScriptElement) {
    TemplateContext ctx = shell_context("orders", "/flips", "orders", {}, {}, "");
    // Puts a closing script tag, an opening one and a ready-made entity into values that end up in
    // the data block. The entity must read back as the same five characters, so it may be neither
    // decoded nor dropped.
    ctx["rail"].as_array()[0].as_object()["tip"] = "</script><script>alert(1)</script>&amp;";
    ctx["actions"].as_array()[0].as_object()["label"] = "a > b & c < d";
    // Renders directly because shell_page_render builds its own context and leaves no place to
    // plant these values.
    auto html = state_.shell_templates->render("shell.html", ctx);
    ASSERT_TRUE(html) << html.error().text;
    const std::string open = "<script id=\"shell-data\" type=\"application/json\">";
    const size_t start = html->find(open);
    ASSERT_NE(start, std::string::npos);
    // Looks for the first closing tag after the start, the same place where a browser would end
    // the element. If a planted tag got through, the block would be cut short there and fail to
    // parse.
    const size_t end = html->find("</script>", start);
    ASSERT_NE(end, std::string::npos);
    const std::string block = html->substr(start + open.size(), end - start - open.size());
    // Stricter than looking for a closing tag: none of the three characters may appear at all,
    // which also rules out comment openers and entities.
    EXPECT_EQ(block.find_first_of("<>&"), std::string::npos) << block;
    json::value parsed = json::parse(block);
    // The escapes must be undone by parsing, so the script reads exactly the values the context
    // held.
    EXPECT_EQ(parsed.at("screens"), ctx.at("rail"));
    EXPECT_EQ(parsed.at("actions"), ctx.at("actions"));
    EXPECT_EQ(parsed.at("screens").as_array().size(), 24u);
}

TEST_F(ShellFrame, ATemplateThatFailsAnswers500WithItsError) {
    // A default ServerState carries no templates. The answer is the same "not found" error an
    // environment without that name would give, and not a crash.
    ServerState none;
    Response missing = shell_page_render(none, "dashboard", "/", {}, {}, {}, "x");
    EXPECT_EQ(missing.status, 500u);
    EXPECT_EQ(missing.content_type(), "text/plain; charset=utf-8");
    EXPECT_EQ(missing.body, "template: template `shell.html` not found");

    auto broken = std::make_shared<ShellTemplates>();
    ASSERT_TRUE(broken->add("shell.html", "<html>{{ title }}\n{% for x in title %}{% endfor %}"));
    ServerState bad;
    bad.shell_templates = broken;
    Response failed = shell_page_render(bad, "dashboard", "/", {}, {}, {}, "x");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.body, "template: cannot loop over a text (shell.html line 2)") << "no partial page";
}

}  // namespace
}  // namespace vantrel::app
