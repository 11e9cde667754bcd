// The "Client previews" page for given game clients: rows in strip order with
// every cell, escaped, the pilots not logged in, the summary in each state,
// the form's stored values, the swatches and the screen buttons.
#include "app/previews/previews_page.hpp"

#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "platform/monitor_list.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vantrel::app {
namespace {

using platform::game_clients::GameClient;

// Gives each test its own home with three pilots on file and a map of statuses to fill in. The
// queue and the published flags outlive a test, so they are reset both before and after it,
// whatever ran earlier in the process.
class PreviewsPage : public ::testing::Test {
protected:
    // Members are built before this body runs, so the temporary home is already in place when the
    // configuration is read. The write is checked with EXPECT because gtest's ASSERT macros return
    // from the function, which a constructor doesn't allow.
    PreviewsPage() {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        core::CharacterMap pilots;
        pilots[1] = test::pilot_record(1, "Ann", "Traders");
        // Marks Ann as the main pilot, which is what puts the star after the name in the row test.
        pilots[1].main = true;
        pilots[2] = test::pilot_record(2, "Cat", "");
        // A name with both an ampersand and angle brackets shows in one go whether cells, links
        // and attributes are escaped.
        pilots[3] = test::pilot_record(3, "Dee & <Co>", "");
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(core::write_character_records(file, pilots));
    }
    // The monitor lister is dropped here as well, or the two screens set by the form test would
    // reach a later test that expects an empty Screens block.
    ~PreviewsPage() override {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        (void)platform::set_monitor_lister({});
    }
    // Renders the panel without a window system: the clients come from the caller and each status
    // from the statuses map. A pilot missing from the map gets a default PreviewStatus, so a test
    // fills in only the pilots it looks at.
    std::string page(std::vector<GameClient> clients, std::string_view char_name = "") {
        return render_previews_panel_for(char_name, std::move(clients), [this](std::string_view pilot) {
            auto it = statuses.find(std::string(pilot));
            return it == statuses.end() ? PreviewStatus{} : it->second;
        });
    }
    // Cuts from the start of one marker to the end of the next, both included: for "<p>a</p>b"
    // with <p> and </p> the result is "<p>a</p>". A missing first marker gives a "(missing ...)"
    // text that shows in the failed comparison, and a missing second one gives the rest of the
    // page.
    static std::string between(const std::string& html, std::string_view from, std::string_view to) {
        const size_t a = html.find(from);
        if (a == std::string::npos) return "(missing " + std::string(from) + ")";
        const size_t b = html.find(to, a + from.size());
        return html.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
    }
    static std::string summary(const std::string& html) { return between(html, R"(<p class="summary">)", "</p>"); }

    test::TempHome home;
    std::map<std::string, PreviewStatus> statuses;
};

TEST_F(PreviewsPage, WithoutAClientItSaysSoAndListsEveryPilotAsNotLoggedIn) {
    // Nothing is stored and no thread id is set, so this is the page with default settings as seen
    // outside the desktop program.
    const std::string html = page({});
    EXPECT_NE(html.find(kNoClientRow), std::string::npos);
    // Comparing the whole table body, not just finding the row, also proves that no other row is
    // there.
    EXPECT_EQ(between(html, "<tbody>", "</tbody>"), "<tbody>" + std::string(kNoClientRow) + "</tbody>");
    EXPECT_EQ(between(html, "Not logged in", "</p>"),
              R"(Not logged in: <a href="/character/1">Ann</a>, <a href="/character/2">Cat</a>, )"
              R"(<a href="/character/3">Dee &amp; &lt;Co&gt;</a></p>)");
    // Here the desktop program is started as vantrel_desk: there is no Start menu to send anyone to.
    EXPECT_EQ(summary(html), R"(<p class="summary"><span class="warnc">Thumbnails only run in the desktop app )"
                             R"((start vantrel_desk). Settings saved here apply there.</span></p>)")
        << "even though previews are enabled";
    EXPECT_EQ(between(html, "<h3>Screens</h3><div>", "</div>"), "<h3>Screens</h3><div></div>") << "no monitor known";
}

TEST_F(PreviewsPage, RowsFollowTheStripOrderWithEveryCell) {
    Settings s;
    // The order names only two of the five clients; the rest have to be placed by the page's own
    // rules.
    s.order = {"Cat", "Ann"};
    // A client without a character has no name to go by, so its row key, and its entry in the
    // hidden list, is "client 77".
    s.hidden = {"client 77"};
    s.keys = {{"Ann", "Ctrl+Alt+1"}};
    ASSERT_TRUE(store_preview_settings(s));
    // The three values cover the colour classes: 0.45 is shown as 0.5 in "good", 0.04 as 0.1 in
    // "warnc" although plain rounding would give 0.0, and -0.3 stays negative in "bad".
    statuses = {{"Ann", {0.45, "Amarr", "Raven", ""}},
                {"Cat", {0.04, "Old Man Star", "", "queue empty"}},
                {"Dee & <Co>", {-0.3, "Tama", "Rifter", ""}}};
    // Only Cat has a published flag. The other rows must do without one, and Ann's is still ticked
    // as shown because Ann isn't in the stored hidden list.
    preview_flags().set({{"Cat", true, true}});
    const std::string html = page({{"", 77, 77, false},
                                   {"Bob \"B\"", 5, 50, false},
                                   {"Ann", 3, 30, false},
                                   {"Dee & <Co>", 6, 60, true},
                                   {"Cat", 4, 40, true}},
                                  "Ann");

    std::vector<std::string> keys;
    // The searched text is 14 characters long, so at + 14 is the first character of the key. The
    // next quote ends it, since a quote inside a key is written as &quot;.
    for (size_t at = html.find("<tr data-key=\""); at != std::string::npos; at = html.find("<tr data-key=\"", at + 1))
        keys.push_back(html.substr(at + 14, html.find('"', at + 14) - at - 14));
    // Dee comes before Bob although B sorts first, because Dee is in the characters file and Bob
    // isn't. The clients were passed in another order, so the result can't come from the input.
    EXPECT_EQ(keys, (std::vector<std::string>{"Cat", "Ann", "Dee &amp; &lt;Co&gt;", "Bob &quot;B&quot;", "client 77"}))
        << "the saved order, the other characters, other pilots by name, the character selection last";

    const std::string buttons =
        R"(<td style="white-space: nowrap"><button type="button" class="btn sm" data-pv-move="-1" title="Earlier in the strip">▲</button> )"
        R"(<button type="button" class="btn sm" data-pv-move="1" title="Later in the strip">▼</button></td>)";
    // The row is "current" because Ann was passed as the page's character. The key field sits in
    // the table, outside the form, and its form attribute is what gets it submitted with pv-form.
    EXPECT_EQ(between(html, R"(<tr data-key="Ann")", "</tr>"),
              R"(<tr data-key="Ann" data-pv-name="Ann" class="current">)" + buttons +
                  R"(<td><a href="/character/1">Ann</a> <span class="star">★</span></td><td class="muted">Traders</td>)"
                  R"(<td><span class="good">0.5</span> Amarr</td><td>Raven</td><td>running</td>)"
                  R"(<td><label class="check"><input type="checkbox" data-pv-show="Ann" checked> shown</label></td>)"
                  R"(<td> <input form="pv-form" name="key:Ann" value="Ctrl+Alt+1" placeholder="e.g. Ctrl+Alt+1" style="width: 120px; height: 22px"></td>)"
                  R"(<td class="acts"><span class="a"><button type="button" class="btn sm primary" data-focus="Ann">Bring to front</button></span></td></tr>)");
    // Cat's client is passed as minimised, yet the cell reads "in front": the published flag wins.
    // The empty group and ship turn into "Unassigned" and a dash.
    EXPECT_EQ(between(html, R"(<tr data-key="Cat")", "</tr>"),
              R"(<tr data-key="Cat" data-pv-name="Cat" class="">)" + buttons +
                  R"(<td><a href="/character/2">Cat</a></td><td class="muted">Unassigned</td>)"
                  R"(<td><span class="warnc">0.1</span> Old Man Star</td><td>—</td>)"
                  R"(<td><span class="good">in front</span> · <span class="warnc">queue empty</span></td>)"
                  R"(<td><label class="check"><input type="checkbox" data-pv-show="Cat" checked> shown</label></td>)"
                  R"(<td> <input form="pv-form" name="key:Cat" value="" placeholder="e.g. Ctrl+Alt+1" style="width: 120px; height: 22px"></td>)"
                  R"(<td class="acts"><span class="a"><button type="button" class="btn sm primary" data-focus="Cat">Bring to front</button></span></td></tr>)")
        << "0.04 is low-sec, shown as the game shows it";
    // Without a character there is nothing to move, bind a key to or bring to front by name, so
    // those cells stay but are empty. The show box still works, by the client's key.
    EXPECT_EQ(between(html, R"(<tr data-key="client 77")", "</tr>"),
              R"(<tr data-key="client 77" class=""><td style="white-space: nowrap"></td><td>Character select</td>)"
              R"(<td class="muted"></td><td><span class="muted">-</span></td><td>—</td><td>running</td>)"
              R"(<td><label class="check"><input type="checkbox" data-pv-show="client 77"> hidden</label></td><td></td>)"
              R"(<td class="acts"><span class="a"></span></td></tr>)");
    // The name reaches the page by several routes, so each attribute is checked by itself; one
    // escaped place says nothing about the others.
    const std::string dee = between(html, R"(<tr data-key="Dee)", "</tr>");
    EXPECT_NE(dee.find(R"(data-pv-name="Dee &amp; &lt;Co&gt;")"), std::string::npos) << dee;
    EXPECT_NE(dee.find(R"(<span class="bad">-0.3</span> Tama)"), std::string::npos) << dee;
    EXPECT_NE(dee.find(R"(<span class="muted">minimised</span>)"), std::string::npos) << dee;
    EXPECT_NE(dee.find(R"(name="key:Dee &amp; &lt;Co&gt;")"), std::string::npos) << dee;
    EXPECT_NE(dee.find(R"(data-focus="Dee &amp; &lt;Co&gt;")"), std::string::npos) << dee;
    EXPECT_EQ(dee.find("<Co>"), std::string::npos) << "never unescaped";
    EXPECT_NE(html.find(R"(<td>Bob &quot;B&quot; <span class="muted small">(not in Vantrel)</span></td>)"), std::string::npos);
    // Bob and the nameless client don't matter here: the list is about pilots on file, and Ann,
    // Cat and Dee each have a client.
    EXPECT_EQ(html.find("Not logged in"), std::string::npos) << "every character has a client";
}

TEST_F(PreviewsPage, TheSummarySaysWhatTheRunningPreviewsDoAndWhichKeysAreTaken) {
    // A thread id other than 0 stands for running previews and replaces the desktop app hint with
    // the real summary.
    previews_thread_side::set_thread_id(7);
    const GameClient ann{"Ann", 3, 30, false}, cat{"Cat", 4, 40, false};
    EXPECT_EQ(summary(page({ann})), R"(<p class="summary">1 client running · one strip, always on top</p>)");
    Settings s;
    s.layout = "free";
    s.only_with_eve = true;
    ASSERT_TRUE(store_preview_settings(s));
    // Each taken key gets its own span, and the "<" in the second one must come out as &lt;.
    preview_taken_hotkeys().set({"Ctrl+Alt+F5", "Alt+<"});
    EXPECT_EQ(summary(page({ann, cat})),
              R"(<p class="summary">2 clients running · separate thumbnails, shown while EVE or Vantrel is in front)"
              R"( · <span class="bad">Ctrl+Alt+F5 is taken by another program</span>)"
              R"( · <span class="bad">Alt+&lt; is taken by another program</span></p>)");
    s.enabled = false;
    ASSERT_TRUE(store_preview_settings(s));
    // Cleared so that the exact comparison below depends on the enabled switch alone; the thread
    // id is still 7, so switched off takes precedence over running.
    preview_taken_hotkeys().set({});
    EXPECT_EQ(summary(page({})), R"(<p class="summary">)" + std::string(kPreviewsOffHtml) + "</p>");
}

TEST_F(PreviewsPage, TheFormShowsTheStoredValuesAndTheScreensTheirNumbers) {
    Settings s;
    s.strip_dir = "right";
    s.active_client = "hide";
    s.active_colour = "cyan";
    s.focus_on_open = false;
    s.width = 420;
    s.opacity = 55;
    // The quotes would end the value attribute early if the stored key were written out as it is.
    s.next_key = "Ctrl+\"N\"";
    ASSERT_TRUE(store_preview_settings(s));
    (void)platform::set_monitor_lister([] {
        // Edges are left, top, right, bottom, so the first screen is 0 - (-1280) = 1280 wide. Its
        // work area is only 1000 high, which shows that the button's 1280×1024 comes from the full
        // screen.
        return std::vector<platform::Monitor>{{1, {-1280, 0, 0, 1024}, {-1280, 0, 0, 1000}, false},
                                              {2, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true}};
    });
    const std::string html = page({});
    EXPECT_NE(html.find(R"(<input type="checkbox" name="enabled" checked> Show client previews)"), std::string::npos);
    EXPECT_NE(html.find(R"(<option value="strip" selected>One strip, moved as a whole</option><option value="free">)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<option value="right" selected>across (a row)</option>)"), std::string::npos);
    EXPECT_NE(html.find(R"(<option value="hide" selected>is hidden</option>)"), std::string::npos);
    EXPECT_NE(html.find(R"(<input type="checkbox" name="focus_on_open"> Open in game switches to that client)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(name="width" min="160" max="640" step="10" value="420")"), std::string::npos);
    EXPECT_NE(html.find(R"(name="opacity" min="20" max="100" step="5" value="55" data-pv-opacity> <span data-pv-opacity-value>55%</span>)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(name="next_key" value="Ctrl+&quot;N&quot;" placeholder="none")"), std::string::npos);
    // Three neighbouring swatches are matched as one text, so a second checked colour among them
    // would fail the test as well.
    EXPECT_NE(html.find(R"(<label class="swatch" title="blue"><input type="radio" name="active_colour" value="blue"><span style="background: #4c8dff"></span></label>)"
                        R"(<label class="swatch" title="lime"><input type="radio" name="active_colour" value="lime"><span style="background: #a6ff00"></span></label>)"
                        R"(<label class="swatch" title="cyan"><input type="radio" name="active_colour" value="cyan" checked><span style="background: #00e5ff"></span></label>)"),
              std::string::npos);
    EXPECT_EQ(between(html, "<h3>Screens</h3><div>", "</div>"),
              R"(<h3>Screens</h3><div><button type="button" class="btn sm" data-pv-arrange="1" style="margin: 0 4px 4px 0">Line up on screen 1 (1280×1024)</button>)"
              R"(<button type="button" class="btn sm" data-pv-arrange="2" style="margin: 0 4px 4px 0">Line up on screen 2 (1920×1080, main)</button></div>)");
}

}  // namespace
}  // namespace vantrel::app
