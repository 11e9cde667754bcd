// The running dashboard frames every screen in the shell, and serves the shell's
// style sheet, script and fonts: the built program under `serve`, over sockets,
// with the session cookie a browser would carry.
#include "app/shell/pages.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vantrel::test {
namespace {

// Binary mode gives the bytes unchanged, as the comparison with a served body needs. A file that
// cannot be opened yields an empty string, which then fails the caller's check.
std::string source_file(const std::string& relative) {
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a path the form it has inside the page's links, where only the slash differs:
// "/flips?tab=orders" becomes "&#x2f;flips?tab=orders". The searches below work on raw HTML, so an
// unescaped path would not be found.
std::string escaped_href(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '/') out += "&#x2f;";
        else out.push_back(c);
    }
    return out;
}

class ShellPages : public ::testing::Test {
protected:
    // Runs for each test, so each has its own home and server process. The pilot record is written
    // before the server starts, and a failed assertion here keeps the test body from running.
    void SetUp() override {
        core::Character c;
        c.character_id = 90000001;
        c.name = "Test Pilot";
        c.owner_hash = "h";
        c.account = "Main";
        c.main = true;
        core::CharacterMap m{{c.character_id, c}};
        ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, m));
        server_ = std::make_unique<ServedProgram>(VANTREL_BINARY, home_.home(), home_.config_home());
        ASSERT_TRUE(server_->ready()) << server_->failure();
    }

    // Must stay above server_: members are destroyed in reverse order, so the server goes before
    // the home whose paths it was given.
    TempHome home_{TempHome::Sealing::UserKey};
    std::unique_ptr<ServedProgram> server_;
};

TEST_F(ShellPages, EveryScreenPathAnswersTheFramedPage) {
    // Walks the same table the program is built with, so a newly added screen is covered without
    // editing this loop.
    for (const auto& screen : app::SCREENS) {
        auto r = server_->get(screen.path);
        ASSERT_TRUE(r) << screen.path;
        ASSERT_EQ(r->status, 200) << screen.path << "\n" << r->body;
        EXPECT_EQ(r->header("content-type"), "text/html; charset=utf-8") << screen.path;
        EXPECT_EQ(r->header("cache-control"), "no-store") << screen.path;
        const std::string& b = r->body;
        EXPECT_NE(b.find("<title>" + std::string(screen.title) + " — Vantrel</title>"), std::string::npos)
            << screen.path;

        const app::Section* section = app::section_for_screen(screen.id);
        ASSERT_NE(section, nullptr) << screen.id;
        std::string rail_href;
        // The rail has one link per section, pointing to the section's first screen, so that
        // screen's path is looked up by id. If none matched, the address would stay empty and the
        // search below would fail.
        for (const auto& s : app::SCREENS)
            if (s.id == section->screens.front()) rail_href = std::string(s.path);
        EXPECT_NE(b.find("<a href=\"" + escaped_href(rail_href) + "\" class=\"on\" aria-current=\"page\" aria-label=\"" +
                         std::string(section->label) + "\">"),
                  std::string::npos)
            << screen.path;

        // A section with several screens puts its own label in the heading and marks the current
        // tab; a section with one screen uses the screen title and has no tab row.
        if (section->screens.size() > 1) {
            EXPECT_NE(b.find("<h1>" + std::string(section->label) + "</h1>"), std::string::npos) << screen.path;
            EXPECT_NE(b.find("<a href=\"" + escaped_href(screen.path) + "\" class=\"on\" aria-current=\"page\">" +
                             std::string(screen.tip) + "</a>"),
                      std::string::npos)
                << screen.path;
        } else {
            EXPECT_NE(b.find("<h1>" + std::string(screen.title) + "</h1>"), std::string::npos) << screen.path;
            EXPECT_EQ(b.find("class=\"sectabs\""), std::string::npos) << screen.path;
        }
        // Exactly two current marks: the rail entry and, with tabs, the section tab.
        size_t marks = 0;
        // Continuing at at + 1 moves past the start of the last match, so each mark is counted
        // once and the loop ends.
        for (size_t at = b.find("aria-current=\"page\""); at != std::string::npos;
             at = b.find("aria-current=\"page\"", at + 1))
            ++marks;
        EXPECT_EQ(marks, section->screens.size() > 1 ? 2u : 1u) << screen.path;

        // Version and date are literals here, so a change to either in the page needs a change in
        // this line.
        EXPECT_NE(b.find("<a class=\"muted\" href=\"/update\">Vantrel 0.7.23</a><span>ESI 2026-08-18</span>"),
                  std::string::npos)
            << screen.path;
        EXPECT_NE(b.find("title=\"Test Pilot\""), std::string::npos) << "the fleet strip shows the pilot";

        const std::string open = "<script id=\"shell-data\" type=\"application/json\">";
        const size_t start = b.find(open);
        ASSERT_NE(start, std::string::npos) << screen.path;
        const size_t end = b.find("</script>", start);
        // Takes exactly the text between the opening tag and the next closing tag. Malformed JSON
        // makes parse throw, which the test framework reports as a failure.
        auto block = boost::json::parse(b.substr(start + open.size(), end - start - open.size()));
        const auto& screens = block.at("screens").as_array();
        ASSERT_EQ(screens.size(), 24u) << screen.path;
        size_t on = 0;
        // Each bool adds 0 or 1, so the sum is the number of screens marked as current, and it
        // must be one on every page.
        for (const auto& s : screens) on += s.at("on").as_bool();
        EXPECT_EQ(on, 1u) << screen.path;
        EXPECT_EQ(block.at("actions").as_array().size(), 8u);
    }
}

TEST_F(ShellPages, CharacterPagesShowThePilotTabs) {
    auto r = server_->get("/character/90000001/wallet");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_NE(r->body.find("<title>Character — Vantrel</title>"), std::string::npos);
    EXPECT_NE(r->body.find("<a href=\"/character/90000001/wallet\" class=\"on\">Wallet</a>"), std::string::npos);
    // The search text stops after the href, so further attributes may follow; the class before it
    // shows that this pilot is the selected one.
    EXPECT_NE(r->body.find("<a class=\"pilot on\" href=\"/character/90000001\""), std::string::npos);
}

TEST_F(ShellPages, StaticFilesHaveTheirTypesAndCacheRules) {
    struct Case {
        std::string path;
        int status;
        std::string type, cache;
        std::string source;   // compared byte for byte when set
    };
    const std::string immutable = "public, max-age=31536000, immutable";
    // The query on the first two paths must not affect which file is found. The missing weight 700
    // shows that an unknown font gets a 404 with no-store, not the long-lived rule of its
    // neighbours.
    const Case cases[] = {
        {"/static/style.css?v=0.7.23&a=28", 200, "text/css; charset=utf-8", "no-cache", "assets/style.css"},
        {"/static/shell.js?v=0.7.23&a=16", 200, "text/javascript; charset=utf-8", "no-cache", "assets/shell.js"},
        {"/static/fonts/inter-400.woff2", 200, "font/woff2", immutable, ""},
        {"/static/fonts/inter-500.woff2", 200, "font/woff2", immutable, ""},
        {"/static/fonts/inter-600.woff2", 200, "font/woff2", immutable, ""},
        {"/static/fonts/OFL.txt", 200, "text/plain; charset=utf-8", "no-store", ""},
        {"/static/fonts/inter-700.woff2", 404, "", "no-store", ""},
    };
    for (const auto& c : cases) {
        auto r = server_->get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // The 404 row expects an empty type, so an absent content-type header is turned into an
        // empty string before comparing.
        EXPECT_EQ(r->header("content-type").value_or(""), c.type) << c.path;
        EXPECT_EQ(r->header("cache-control"), c.cache) << c.path;
        if (!c.source.empty()) {
            EXPECT_EQ(r->body, source_file(c.source)) << c.path;
        }
        // Fonts have no source to compare with in this table, so the wOF2 signature and a size
        // above 50,000 bytes stand in for it and catch an empty or truncated body.
        if (c.type == "font/woff2") {
            EXPECT_TRUE(r->body.starts_with("wOF2")) << c.path;
            EXPECT_GT(r->body.size(), 50'000u) << c.path;
        }
    }
    auto licence = server_->get("/static/fonts/OFL.txt");
    ASSERT_TRUE(licence);
    EXPECT_TRUE(licence->body.starts_with("Copyright 2016-2022 The Inter Project Authors")) << licence->body;
    EXPECT_NE(licence->body.find("SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"), std::string::npos);
    EXPECT_NE(licence->body.find("PERMISSION & CONDITIONS"), std::string::npos);

    // The sheet names exactly the three font files the server has.
    const std::string css = source_file("assets/style.css");
    // The addresses are relative to the sheet, so from /static/style.css they resolve to the
    // /static/fonts/ paths requested above.
    for (const char* f : {"fonts/inter-400.woff2", "fonts/inter-500.woff2", "fonts/inter-600.woff2"})
        EXPECT_NE(css.find(std::string("url(\"") + f + "\")"), std::string::npos) << f;
}

}  // namespace
}  // namespace vantrel::test
