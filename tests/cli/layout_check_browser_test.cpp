// The layout checks themselves, in a real browser over the real shell and style
// sheet: each fault the parts check names is found on a small page that shows
// it, and a page laid out soundly next to it gives none. The faults are fixed
// with inline styles, so the pages stay faulty whatever the sheet does. Skips
// when Debian's chromium is not installed.
#include "app/mail/mail_page.hpp"
#include "app/server/server.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::test {
namespace {

std::string panel(std::string_view inside) {
    return "<section class=\"panel\"><header><h2>Checked</h2></header>" + std::string(inside) + "</section>";
}

struct CheckCase {
    std::string what, content;
    std::string fault;   // a piece of the fault's text, or "" for a page without faults
};

TEST(LayoutChecks, FindEachPartFaultAndPassTheSoundForm) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    const std::string long_words = "Perimeter Barren Lava Oceanic Plasma Storm Temperate Gas Ice";
    // Rows of text down past the window's foot, where the note about a page's age floats.
    std::string rows;
    for (int i = 0; i < 60; ++i) rows += "<div style=\"text-align:right\">Toma Reddick \u00D73 \u00B7 0 jumps</div>";
    const std::vector<CheckCase> cases = {
        {"readings flush with the panel's sides",
         panel("<div class=\"scroll\"><div class=\"kpis\" style=\"margin:0\"><div class=\"kpi\"><h3>Net</h3>"
               "<div class=\"big\">1</div></div><div class=\"kpi\"><h3>Tax</h3><div class=\"big\">2</div></div></div></div>"),
         "on the left edge of its panel"},
        {"buttons on the panel's bottom border",
         panel("<div class=\"scroll\"><p>Ready.</p><div class=\"btn-row\" style=\"margin:0 16px 0\">"
               "<button class=\"btn sm\">Next</button></div></div>"),
         "on the bottom edge of its panel"},
        {"a row of a list that scrolls, at the panel's foot",
         panel("<div class=\"scroll\" style=\"height:27px\"><table>"
               "<tr><td>Tritanium</td><td><button class=\"mini\">4.10</button></td></tr>"
               "<tr><td>Pyerite</td><td><button class=\"mini\">9.80</button></td></tr>"
               "<tr><td>Mexallon</td><td><button class=\"mini\">61.2</button></td></tr></table></div>"),
         ""},
        {"a chip at the far end of a list that scrolls sideways",
         "<section class=\"panel\" style=\"width:400px\"><header><h2>Checked</h2></header><div class=\"scroll\">"
         "<table style=\"width:600px\"><tr><td style=\"width:398px;padding:0\"><span class=\"chip\" style=\"float:right\">"
         "Toma <b>4</b></span></td><td>Offer</td></tr></table></div></section>",
         ""},
        {"a label at the far side of a list that scrolls sideways",
         "<section class=\"panel\" style=\"width:400px\"><header><h2>Checked</h2></header><div class=\"scroll\">"
         "<table style=\"width:600px\"><tr><td style=\"width:398px;padding:0;text-align:right\">1 \u00D7 Robotics</td>"
         "<td>Layout</td></tr></table></div></section>",
         ""},
        {"a list a pixel wider than its scrolling box",
         "<section class=\"panel\" style=\"width:400px\"><header><h2>Checked</h2></header><div class=\"scroll\">"
         "<table style=\"width:399.4px\"><thead><tr><th>Planet</th><th>Layout</th></tr></thead>"
         "<tbody><tr><td>Barren</td><td>4 heads</td></tr></tbody></table></div></section>",
         ""},
        {"readings and buttons in a body", panel("<div class=\"body\"><div class=\"kpis\"><div class=\"kpi\"><h3>Net</h3>"
                                                 "<div class=\"big\">1</div></div></div><div class=\"btn-row\">"
                                                 "<button class=\"btn sm\">Next</button></div></div>"),
         ""},
        {"a filled strip across the whole panel",
         panel("<div style=\"background:#20262d;padding:8px 16px\">Filters</div><div class=\"body\">Rows</div>"), ""},
        {"a chosen segment on two lines",
         panel("<div class=\"body\"><span class=\"seg\" style=\"width:70px\"><a href=\"#\" class=\"on\" style=\"white-space:normal\">Still to buy</a>"
               "<a href=\"#\">All</a></span></div>"),
         "\"Still to buy\" on two lines"},
        {"segments with room", panel("<div class=\"body\"><span class=\"seg\"><a href=\"#\" class=\"on\">Still to buy</a>"
                                     "<a href=\"#\">All</a></span></div>"),
         ""},
        {"a button without the sheet's look", panel("<div class=\"body\"><button>Add staple</button></div>"),
         "in the browser's own look"},
        {"a list scrolling inside a box that clips it",
         panel("<div class=\"body\"><div style=\"overflow:hidden;width:300px\"><div class=\"scroll\" style=\"width:400px\">"
               "<table style=\"width:600px\"><tr><td>Price</td><td><button class=\"btn sm\">Go</button></td></tr></table>"
               "</div></div></div>"),
         "scrolls sideways inside a box that cuts it"},
        {"a list scrolling inside its own box",
         panel("<div class=\"body\"><div class=\"scroll\" style=\"width:300px\"><table style=\"width:600px\"><tr>"
               "<td>Price</td><td><button class=\"btn sm\">Go</button></td></tr></table></div></div>"),
         ""},
        {"a text column squeezed beside a long line",
         panel("<div class=\"scroll\"><table><tr><td style=\"width:60px\">" + long_words +
               "</td><td style=\"white-space:nowrap\"><b>1</b> Barren, <b>1</b> Lava, <b>1</b> Oceanic, <b>1</b> Plasma, "
               "<b>1</b> Storm, <b>1</b> Temperate</td>"
               "</tr></table></div>"),
         "lines beside"},
        {"text columns sharing the room",
         panel("<div class=\"scroll\"><table><tr><td>" + long_words +
               "</td><td>1 Barren, 1 Lava, 1 Oceanic, 1 Plasma, 1 Storm, 1 Temperate</td></tr></table></div>"),
         ""},
        {"a text field at the browser's width in a wide form",
         panel("<div class=\"body\"><form style=\"width:800px\"><label>To <input type=\"text\" name=\"to\"></label>"
               "</form></div>"),
         "field \"to\" at the browser's width"},
        {"a text area at the browser's width in a wide form",
         panel("<div class=\"body\"><form style=\"width:800px\"><label>Message <textarea name=\"body\"></textarea>"
               "</label></form></div>"),
         "field \"body\" at the browser's width"},
        {"fields the width of their wide form, and short ones of their own width",
         panel("<div class=\"body\"><form style=\"width:800px\"><input type=\"text\" name=\"to\" style=\"width:100%\">"
               "<textarea name=\"body\" style=\"width:100%\"></textarea><input type=\"text\" name=\"older\" "
               "style=\"width:44px\"></form></div>"),
         ""},
        {"fields of the markup's own size, and a tool bar's beside its button, in a wide form",
         panel("<div class=\"body\"><form style=\"width:800px\"><p><input type=\"text\" name=\"center\" size=\"12\">"
               "</p><p><input type=\"search\" name=\"q\"> <button class=\"btn sm\">Search</button></p></form></div>"),
         ""},
        {"a field at the browser's width in a narrow form",
         panel("<div class=\"body\"><form style=\"width:400px\"><input type=\"text\" name=\"to\"></form></div>"), ""},
        {"a button stretched across its row",
         panel("<div class=\"body\" style=\"display:flex;flex-direction:column\"><button class=\"btn sm\">Show matches"
               "</button></div>"),
         "\"Show matches\" stretched to"},
        {"a button of its own width in a column",
         panel("<div class=\"body\" style=\"display:flex;flex-direction:column;align-items:flex-start\">"
               "<button class=\"btn sm\">Show matches</button></div>"),
         ""},
        {"a separator alone on a line between two entries",
         panel("<div class=\"body\"><p style=\"width:130px\"><span style=\"display:inline-block;width:128px\">Barren IV"
               "</span> \u00B7 <span style=\"display:inline-block;width:128px\">Lava II</span></p></div>"),
         "\"\u00B7\" alone on a line"},
        {"a separator kept with the entry before it",
         panel("<div class=\"body\"><p style=\"width:130px\"><span style=\"display:inline-block;width:128px\">Barren IV"
               " \u00B7</span> <span style=\"display:inline-block;width:128px\">Lava II</span></p></div>"),
         ""},
        {"two texts drawn over each other",
         panel("<div class=\"body\" style=\"position:relative\"><span>Toma Reddick \u00D73</span>"
               "<span style=\"position:absolute;left:16px;top:12px\">0 jumps</span></div>"),
         "\" over \""},
        {"a button past the foot of a box that hides what overflows it",
         panel("<div class=\"body\"><div style=\"height:40px;overflow:hidden\"><p>Inbox</p><p>Sent</p>"
               "<button class=\"btn sm\">Delete</button></div></div>"),
         "out of reach past the top or foot of div"},
        {"a button past the side of a box that hides what overflows it",
         panel("<div class=\"body\"><div style=\"width:260px;overflow:hidden;display:flex;gap:6px\">"
               "<button class=\"btn sm\">Mark read</button><button class=\"btn sm\">Mark unread</button>"
               "<button class=\"btn sm\">Label</button><button class=\"btn sm\">Delete</button></div></div>"),
         "\"Delete\" out of reach past the side of div"},
        {"links in a list that scrolls inside a box that hides what overflows it",
         panel("<div class=\"body\"><div style=\"height:90px;overflow:hidden;display:flex;flex-direction:column\">"
               "<div class=\"scroll\" style=\"flex:1 1 auto\"><table><tr><td><a href=\"#m0\">Sorted mail 0</a></td></tr><tr><td><a href=\"#m1\">Sorted mail 1</a></td></tr><tr><td><a href=\"#m2\">Sorted mail 2</a></td></tr><tr><td><a href=\"#m3\">Sorted mail 3</a></td></tr><tr><td><a href=\"#m4\">Sorted mail 4</a></td></tr><tr><td><a href=\"#m5\">Sorted mail 5</a></td></tr><tr><td><a href=\"#m6\">Sorted mail 6</a></td></tr><tr><td><a href=\"#m7\">Sorted mail 7</a></td></tr><tr><td><a href=\"#m8\">Sorted mail 8</a></td></tr><tr><td><a href=\"#m9\">Sorted mail 9</a></td></tr><tr><td><a href=\"#m10\">Sorted mail 10</a></td></tr><tr><td><a href=\"#m11\">Sorted mail 11</a></td></tr></table></div></div></div>"),
         ""},
        {"text on the edge of a box with a fill of its own",
         panel("<div class=\"body\"><div style=\"display:inline-block;background:#2a3340\">Label 04</div></div>"),
         "\"Label 04\" on the left edge of div"},
        {"text inside a filled box's padding",
         panel("<div class=\"body\"><div style=\"display:inline-block;background:#2a3340;padding:2px 8px\">Label 04"
               "</div></div>"),
         ""},
        {"a segment stacked one button over the other",
         panel("<div class=\"body\"><span class=\"seg\" style=\"flex-direction:column\"><a href=\"#\" class=\"on\">"
               "Build T1</a><a href=\"#\">Invent T2</a></span></div>"),
         "segment \"Build T1Invent T2\" not on one row"},
        {"an opened details laid out beside its summary",
         panel("<div class=\"body\"><details open style=\"display:flex;align-items:flex-end;gap:8px\"><summary>"
               "Paste a list</summary><form><textarea name=\"items\" rows=\"6\"></textarea></form></details></div>"),
         "opened \"Paste a list\" shows form"},
        {"an opened details under its summary, and a menu dropping aside from another",
         panel("<div class=\"body\"><details open><summary>Paste a list</summary><form><textarea name=\"items\" "
               "rows=\"6\" style=\"width:100%\"></textarea></form></details><details open style=\"position:relative\"><summary>More"
               "</summary><div style=\"position:absolute;left:120px;bottom:0\">Rename</div></details></div>"),
         ""},
        {"a placeholder wider than its field",
         panel("<div class=\"body\"><form><input type=\"text\" name=\"items\" style=\"width:205px\" placeholder=\"Add "
               "an item by name, or paste lines like 'Hammerhead II x10' or a fit\"> <button class=\"btn sm\">Add"
               "</button></form></div>"),
         "placeholder \"Add an item by name, or paste lines like\" cut"},
        {"a placeholder in a field of its width, and one in a field that takes its whole narrow row",
         panel("<div class=\"body\"><form><input type=\"text\" name=\"items\" style=\"width:460px\" placeholder=\"Add "
               "an item by name, or paste lines like 'Hammerhead II x10' or a fit\"></form><div style=\"width:200px\">"
               "<input type=\"text\" name=\"q\" style=\"width:100%\" placeholder=\"Add an item by name, or paste "
               "lines like 'Hammerhead II x10' or a fit\"></div></div>"),
         ""},
        {"the note about the page's age floating over rows of text",
         panel("<div class=\"body\">" + rows + "</div>") +
             "<p class=\"muted small\" id=\"snap-note\">Shown from 1 min ago \u00B7 updating\u2026</p>",
         ""},
    };
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_width(browser, 1400)) << browser.error();
    for (const CheckCase& c : cases) {
        ShellContentPage page(c.content, "dashboard", "/checked");
        ASSERT_EQ(page.failure(), "") << c.what;
        ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token())) << c.what << ": " << browser.error();
        const auto faults = layout_faults(browser, ".panel");
        ASSERT_TRUE(faults) << c.what << ": " << browser.error();
        if (c.fault.empty()) {
            EXPECT_EQ(*faults, "[]") << c.what;
            continue;
        }
        bool found = false;
        const boost::json::value all = boost::json::parse(*faults);
        for (const auto& f : all.as_array())
            found = found || std::string(f.as_string()).find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << *faults;
    }
}

// A confirming button pressed as a player presses it: its first press, refused,
// changes its label, and the button must still be under the pointer for the
// second. Each of the mail screen's deletes and the shell's confirm buttons, at
// the end of a bar that wraps (too narrow for the longer label, and with room),
// two pressed in turn each on the page as it was, and presses that never get
// to ask.
struct PressCase {
    std::string what, content, selector;
    std::string fault;   // a piece of the fault's text, or "" for a sound page
};

TEST(LayoutChecks, FindAConfirmingButtonThatMovesFromItsPointer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    const auto bar = [](int width, std::string_view last) {
        return panel(fmt::format("<div class=\"body\"><div style=\"display:flex;flex-wrap:wrap;gap:6px;width:{}px\">"
                                 "<button class=\"btn sm\">Mark read</button><button class=\"btn sm\">Mark unread"
                                 "</button>{}</div></div>",
                                 width, last));
    };
    const std::string mail_delete = "<button class=\"btn sm\" onclick=\"return mailSure(this)\">Delete</button>" +
                                    std::string(app::kMailSureScript);
    const std::string shell_delete = "<button class=\"btn sm\" data-confirm=\"Delete this link?\">Delete</button>";
    std::string rows;
    for (int i = 0; i < 60; ++i) rows += "<p>Sorted mail " + std::to_string(i) + "</p>";
    const std::string confirming(kConfirmingButtons);
    const std::vector<PressCase> cases = {
        {"the mail's delete wrapping to the bar's next row", bar(280, mail_delete), confirming,
         "\"Press again to delete\" moved from under the pointer that pressed \"Delete\""},
        {"the mail's delete in a bar with room", bar(600, mail_delete), confirming, ""},
        {"the shell's confirm wrapping to the bar's next row", bar(280, shell_delete), confirming,
         "\"Delete this link?\" moved from under the pointer that pressed \"Delete\""},
        {"the shell's confirm in a bar with room, below the window's foot",
         panel("<div class=\"body\">" + rows + "</div>") + bar(600, shell_delete), confirming, ""},
        {"two confirms sharing a bar with room for either's question, not both at once",
         panel("<div class=\"body\"><div style=\"display:flex;flex-wrap:wrap;gap:6px;width:420px\"><button "
               "class=\"btn sm\" data-confirm=\"Keep the k-space side and drop the wormhole?\">WH gone</button>"
               "<button class=\"btn sm\" data-confirm=\"Remove this chain?\">Remove</button></div></div>"),
         confirming, ""},
        {"a confirming button covered where it is pressed",
         panel("<div class=\"body\" style=\"position:relative\">" + mail_delete +
               "<div style=\"position:absolute;inset:0;background:#20262d\">Busy</div></div>"),
         confirming, "\"Delete\" under div where it is pressed"},
        {"a button whose first press asks nothing",
         panel("<div class=\"body\"><button class=\"btn sm\" onclick=\"return false\">Delete</button></div>"),
         ".panel button",
         "\"Delete\" did not ask to be pressed again"},
        {"a delete that sends its form on the first press",
         panel("<form class=\"body\" method=\"post\" action=\"/gone\"><button class=\"btn sm\">Delete</button></form>"),
         ".panel button", "\"Delete\" sent its form on its first press"},
    };
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_size(browser, {1400, 650})) << browser.error();
    for (const PressCase& c : cases) {
        ShellContentPage page(c.content, "dashboard", "/checked");
        ASSERT_EQ(page.failure(), "") << c.what;
        ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token()))
            << c.what << ": " << browser.error();
        const auto faults = pressed_button_faults(browser, c.selector);
        ASSERT_TRUE(faults) << c.what << ": " << browser.error();
        if (c.fault.empty()) {
            EXPECT_EQ(*faults, "[]") << c.what;
            continue;
        }
        bool found = false;
        const boost::json::value all = boost::json::parse(*faults);
        for (const auto& f : all.as_array())
            found = found || std::string(f.as_string()).find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << *faults;
    }
}

}  // namespace
}  // namespace vantrel::test
