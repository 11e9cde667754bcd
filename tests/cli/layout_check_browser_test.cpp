// The layout checks themselves, in a real browser over the real shell and style
// sheet: each fault the parts check names is found on a small page that shows
// it, and a page laid out soundly next to it gives none. The faults are fixed
// with inline styles, so the pages stay faulty whatever the sheet does. Skips
// when Debian's chromium is not installed.
#include "app/mail/mail_page.hpp"
#include "app/pagekit/stacked_chart.hpp"
#include "app/server/server.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/place_check.hpp"
#include "tests/support/shell_content_page.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {
namespace {

// Wraps markup in the smallest panel the checks can measure: a section of class "panel" with a
// heading, "Checked". What is passed goes in raw and straight under the header, so a case must
// bring its own "body" or "scroll" box when it wants the sheet's padding; leaving it out is how
// some cases put their content on the panel's edge.
std::string panel(std::string_view inside) {
    return "<section class=\"panel\"><header><h2>Checked</h2></header>" + std::string(inside) + "</section>";
}

// One page and what the checks should say of it. The cases are brace lists filled in the order of
// the fields, so a new field belongs at the end with a default, or the present lists would no
// longer line up.
struct CheckCase {
    // The first is used in failure messages alone; the second is raw HTML, set into the shell's
    // page as it stands.
    std::string what, content;
    std::string fault;   // a piece of the fault's text, or "" for a page without faults
    // The default lets a case leave it out. It goes into a function body with a semicolon put
    // after it, so it is written without one.
    std::string prepare = {};   // a statement run in the page before it is measured (a player's scrolling)
};

// Expects `fault` among the faults found (a JSON array of texts), or none
// when it is empty.
void expect_fault(const std::string& what, const std::string& faults, const std::string& fault) {
    // A sound page has to give exactly the empty array, so a fault of any kind fails it. A faulty
    // page is held to less: its fault must be among those found, and others beside it are let
    // through, since one broken style often sets off several checks.
    if (fault.empty()) {
        EXPECT_EQ(faults, "[]") << what;
        return;
    }
    // Stays false when the array is empty, so a faulty page on which nothing was found fails here
    // as well.
    bool found = false;
    // The array is parsed rather than searched as text, because JSON writes a quote inside a
    // string as \". Once decoded, a case can name its piece with plain quotes, as in "Label 04" on
    // the left edge of div, and find it.
    const boost::json::value all = boost::json::parse(faults);
    for (const auto& f : all.as_array())
        found = found || std::string(f.as_string()).find(fault) != std::string::npos;
    // The whole array goes into the message, so a changed wording can be told from a fault that
    // was not found at all.
    EXPECT_TRUE(found) << what << ": " << faults;
}

// Draws each case's page in a browser 1400 px wide and expects its fault
// among those the checks find, or none for a sound page.
void expect_found_faults(const std::string& chromium, TempHome& home, const std::vector<CheckCase>& cases) {
    // One browser serves all the cases, with its profile inside the temporary home. The caller
    // owns that home and passes it by reference, so the directory is still there when the browser
    // closes at the end of this function.
    HeadlessBrowser browser(chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    // The width is fixed because many expectations hang on where lines wrap and how much room a
    // column gets. At another width a sound page could wrap, or a squeezed column could have room.
    ASSERT_TRUE(set_window_width(browser, 1400)) << browser.error();
    // A page that can't be served, opened or measured ends the whole loop, as ASSERT returns from
    // this function. A wrong result is an EXPECT inside expect_fault, so the cases after it still
    // run. ASSERT doesn't stop the calling test, which is why the callers here make this call
    // their last step.
    for (const CheckCase& c : cases) {
        // Made anew for each case and kept until the end of the turn, so the page's origin holds
        // while the browser loads and measures it. The path given here has to match the one
        // navigated to below.
        ShellContentPage page(c.content, "dashboard", "/checked");
        ASSERT_EQ(page.failure(), "") << c.what;
        ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token())) << c.what << ": " << browser.error();
        // The statement is wrapped in a function that returns true, so the evaluation has a plain
        // true to hand back whatever the statement yields. With scrollTop = 400 on the list, the
        // browser runs (function () { ...scrollTop = 400; return true; })(). It has to come after
        // the navigation, which would undo it, and before the measuring.
        if (!c.prepare.empty()) {
            ASSERT_TRUE(browser.evaluate("(function () { " + c.prepare + "; return true; })()")) << c.what;
        }
        // Measures inside the ".panel" sections, the class that panel() and the hand-written
        // sections in the cases carry. A case whose markup lacks that class would leave the check
        // nothing to look at.
        const auto faults = layout_faults(browser, ".panel");
        // No value means the measuring itself failed, which is kept apart from the "[]" of a page
        // without faults. Were the two treated alike, a sound case could pass without having been
        // measured.
        ASSERT_TRUE(faults) << c.what << ": " << browser.error();
        expect_fault(c.what, *faults, c.fault);
    }
}

// Most faults come with a near twin that is sound and differs by a style or two, so the test shows
// both that a check fires and that it stays quiet just beside its limit. When a check changes,
// both halves of its pair matter: the faulty page guards against a blind check, the sound one
// against a check that complains too much.
TEST(LayoutChecks, FindEachPartFaultAndPassTheSoundForm) {
    auto chromium = find_chromium();
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test's own body.
    // In a helper it would end the helper and the test would go on to use a browser path that
    // isn't there.
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    // Words with spaces between them, so a narrow cell can break them over many lines. The same
    // words stand in a cell of 60 px beside a line that can't wrap, which is the fault, and in a
    // cell that shares the row's room, which is sound.
    const std::string long_words = "Perimeter Barren Lava Oceanic Plasma Storm Temperate Gas Ice";
    // Rows of text down past the window's foot, where the note about a page's age floats.
    std::string rows;
    // Sixty rows also serve other cases: they push a chosen link below the window, and they
    // overfill the 60 px boxes whose scroll bars are measured.
    for (int i = 0; i < 60; ++i) rows += "<div style=\"text-align:right\">Toma Reddick \u00D73 \u00B7 0 jumps</div>";
    // Twenty folders and twenty rows of mail, taller than the boxes that scroll them.
    std::string folders, mail_rows;
    // The numbers run from 0 to 19. The cases add the chosen entry themselves as number 20, "#f20"
    // or "Sorted mail 20", so it comes last and lies below the 120 px that its box shows until
    // something scrolls to it.
    for (int i = 0; i < 20; ++i) {
        folders += "<p style=\"margin:0\"><a href=\"#f" + std::to_string(i) + "\">Label " + std::to_string(i) + "</a></p>";
        mail_rows += "<tr><td>Sorted mail " + std::to_string(i) + "</td></tr>";
    }
    // Bands of a list, each under a head that sticks below the column headings as its rows pass.
    std::string sticky_bands;
    // Four bands of one head and eight rows make 36 rows, far more than a 160 px box shows, so
    // scrolling to 400 px leaves heads stuck with rows passing under them. The 30 px offset equals
    // the height of the column headings in the sound case, so a stuck band head sits right below
    // them. The fill hides the rows beneath; the check must not take those covered texts for text
    // over text.
    for (int band = 1; band <= 4; ++band) {
        sticky_bands += "<tr><td colspan=\"2\" style=\"position:sticky;top:30px;height:30px;background:#20262d\">Level " +
                        std::to_string(band) + "</td></tr>";
        // Two cells to a row, to match the two column headings and the band head's colspan of 2.
        for (int i = 0; i < 8; ++i) sticky_bands += "<tr><td>4</td><td>Pirate Invasion, Guristas</td></tr>";
    }
    // The expected piece quotes what the page shows, so the label in the markup and the one in the
    // fault have to change together. As an example, "Label 04" in a filled box without padding is
    // expected "on the left edge of div", and the same box with padding 2px 8px expects nothing.
    // Pieces leave out figures that depend on fonts, such as the width after "stretched to", but
    // keep those the markup fixes, such as the select of 337 px.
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
        {"a name on three lines beside a wide select",
         panel("<div class=\"scroll\"><table><tr><td style=\"width:80px\">Fullerene Intercalated Sheets "
               "<span class=\"muted\">x10</span></td><td><select style=\"width:337px\"><option>Ilsa "
               "Varkonen-Tesserine Aldermoor Vex (1 free)</option></select></td></tr></table></div>"),
         "on 3 lines beside a select of 337 px"},
        {"a name on one line beside a select",
         panel("<div class=\"scroll\"><table><tr><td>Fullerene Intercalated Sheets <span class=\"muted\">x10</span>"
               "</td><td><select style=\"width:337px\"><option>Ilsa Varkonen-Tesserine Aldermoor Vex (1 free)</option>"
               "</select></td></tr></table></div>"),
         ""},
        {"a row's button cut where the list's sideways scroll bar is a window's height under it",
         panel("<div class=\"scroll\" style=\"width:300px\"><table style=\"width:600px\"><tr><td>Fullerene "
               "Intercalated Sheets</td><td><button class=\"mini\">\u00D7</button></td></tr><tr><td "
               "style=\"height:1100px\">R.A.M.- Starship Tech</td><td></td></tr></table></div>"),
         "\"\u00D7\" cut by its box, its scroll bar"},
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
        // A chosen item low in a list that scrolls on its own: the shell brings
        // it into the list's view as the page opens (and again once its letters
        // are drawn in the page's font), unless the page's own script sends the
        // list back to its top after that.
        {"a chosen folder out of view of its column",
         panel("<div class=\"body\"><div id=\"col\" style=\"height:120px;overflow:auto\">" + folders +
               "<p style=\"margin:0\"><a class=\"on\" href=\"#f20\">Industry Circle</a></p></div></div>") +
             "<script>addEventListener('load', function () { document.fonts.ready.then(function () {"
             " document.getElementById('col').scrollTop = 0; }); });</script>",
         "current \"Industry Circle\" at"},
        {"a selected row out of view of its list",
         panel("<div class=\"scroll\" id=\"rows\" style=\"height:120px\"><table>" + mail_rows +
               "<tr class=\"sel\"><td>Sorted mail 20</td></tr></table></div>") +
             "<script>addEventListener('load', function () { document.fonts.ready.then(function () {"
             " document.getElementById('rows').scrollTop = 0; }); });</script>",
         "current \"Sorted mail 20\" at"},
        {"a chosen folder low in its column, shown as the page opens",
         panel("<div class=\"body\"><div style=\"height:120px;overflow:auto\">" + folders +
               "<p style=\"margin:0\"><a class=\"on\" href=\"#f20\">Industry Circle</a></p></div></div>"),
         ""},
        {"the current link low in a column of links, and the selected row low in a list",
         panel("<div class=\"body\"><nav style=\"height:120px;overflow-y:auto\">" + folders +
               "<p style=\"margin:0\"><a aria-current=\"page\" href=\"#f20\">Industry Circle</a></p></nav></div>"
               "<div class=\"scroll\" style=\"height:120px\"><table>" + mail_rows +
               "<tr class=\"sel\"><td>Sorted mail 20</td></tr></table></div>"),
         ""},
        {"a chosen link below the window in the content's own flow",
         panel("<div class=\"body\">" + rows + "<p><a class=\"on\" href=\"#f20\">Industry Circle</a></p></div>"), ""},
        {"the note about the page's age floating over rows of text",
         panel("<div class=\"body\">" + rows + "</div>") +
             "<p class=\"muted small\" id=\"snap-note\">Shown from 1 min ago \u00B7 updating\u2026</p>",
         ""},
        // The standard bar colours, set on a box, stop Chromium drawing the sheet's bars there.
        {"a box that scrolls with the browser's own wide scroll bar",
         panel("<div class=\"body\"><div style=\"height:60px;overflow:auto;scrollbar-color:#2a3038 transparent\">" +
               rows + "</div></div>"),
         "px wide"},
        {"boxes that scroll with the sheet's thin bars, down and sideways",
         panel("<div class=\"body\"><div style=\"height:60px;overflow:auto\">" + rows +
               "</div><div class=\"scroll\" style=\"width:300px\"><table style=\"width:600px\"><tr><td>Price</td>"
               "</tr></table></div></div>"),
         ""},
        {"a button's label wrapped under the button",
         panel("<div class=\"body\"><div class=\"btn-row\"><button class=\"btn sm\" style=\"width:64px;"
               "white-space:normal;line-height:16px\">\u2605 Favourite</button></div></div>"),
         "\"\u2605 Favourite\": its label spills past its box"},
        {"a pill's label run past its side",
         panel("<div class=\"body\"><div class=\"pills\"><a class=\"pill\" href=\"#\" style=\"width:60px;"
               "white-space:nowrap\">Ilsa Varkonen-Tesserine</a></div></div>"),
         "\"Ilsa Varkonen-Tesserine\": its label spills past its box"},
        {"labels inside their buttons, a long one cut short with its \"\u2026\"",
         panel("<div class=\"body\"><div class=\"btn-row\"><button class=\"btn sm\">\u2605 Favourite</button>"
               "<button class=\"btn sm\" style=\"max-width:90px;overflow:hidden;text-overflow:ellipsis;"
               "white-space:nowrap\">Ilsa Varkonen-Tesserine Aldermoor Vex</button><span class=\"chip\">Skip</span>"
               "</div></div>"),
         ""},
        {"a list scrolled under the heads that stick to its top",
         panel("<div class=\"body\"><div id=\"list\" style=\"height:160px;overflow:auto\"><table><thead><tr>"
               "<th style=\"position:sticky;top:0;height:30px;background:#14181d\">Mission</th>"
               "<th style=\"position:sticky;top:0;height:30px;background:#14181d\">Enemy</th></tr></thead><tbody>" +
               sticky_bands + "</tbody></table></div></div>"),
         "", "document.getElementById('list').scrollTop = 400"},
        {"a stuck head's label run over the next head's",
         panel("<div class=\"body\"><div id=\"list\" style=\"height:160px;overflow:auto\"><table style=\""
               "table-layout:fixed;width:300px\"><thead><tr><th style=\"position:sticky;top:0;width:40px;"
               "background:#14181d;white-space:nowrap;overflow:visible\">Biggest ship class</th><th style=\"position:"
               "sticky;top:0;background:#14181d;text-align:left\">EWAR</th></tr></thead><tbody>" + sticky_bands +
               "</tbody></table></div></div>"),
         "\"Biggest ship class\" over \"EWAR\"", "document.getElementById('list').scrollTop = 400"},
        {"a count broken over two lines",
         panel("<div class=\"body\"><span style=\"display:inline-block;width:16px\">1 / 1</span></div>"),
         "\"1 / 1\" broken over two lines"},
        {"a folder's count in parts broken over two lines beside its wrapping name",
         panel("<div class=\"body\"><a href=\"#\" style=\"display:flex;justify-content:space-between;gap:6px;"
               "width:130px\"><span>Label 00 trading notes</span><span style=\"width:16px\"><span class=\"u\">12"
               "</span> / <span class=\"n\">40</span></span></a></div>"),
         "\"12 / 40\" broken over two lines"},
        {"counts on one line, and prose with numbers wrapping in a narrow paragraph",
         panel("<div class=\"body\"><span style=\"white-space:nowrap\">1 / 1</span> <b>3.4M</b>"
               "<p style=\"width:120px\">Hauled 12 loads of 3.4M m\u00B3 to Jita in 4 jumps</p>"
               "<div style=\"width:30px\"><div>12</div><div>40</div></div></div>"),
         ""},
    };
    // The optional can be read here because the skip above has already ended the test when no
    // browser was found.
    expect_found_faults(*chromium, home, cases);
}

// Earnings by source over `days` days in a 560 px column, as narrow as a
// dashboard column draws it: 20 M a normal day, and each of `big` a day of
// that total, far above the rest. A capped scale cuts the two largest. The
// cut columns' totals are restyled by `total_style` when it is given.
std::string earnings_chart(int days, const std::vector<std::pair<int, double>>& big, std::string_view total_style = {}) {
    // The order counts: the amounts of a day further down are matched to these by position. The
    // fifth, "Other income", is nothing on a normal day and takes the whole excess of a big one.
    const std::vector<app::StackSource> sources = {
        {"Trading", "c1"}, {"Industry", "c2"}, {"Planets", "c3"}, {"Missions", "c4"}, {"Other income", "c5"}};
    std::vector<app::StackDay> stack;
    // The date is 10 plus the day's remainder by 20, so it runs from 10 to 29 and keeps two
    // digits. From day 20 on the dates repeat: day 0 and day 20 are both 2026-12-10. A longer
    // chart therefore has equal dates, and `big` picks its days by index, not by date.
    for (int d = 0; d < days; ++d) {
        // The four parts add up to the normal day: 3 + 2.7 + 2.5 + 11.8 = 20 M, with the fifth at
        // nothing.
        app::StackDay day{"2026-12-" + std::to_string(10 + d % 20), {3e6, 2.7e6, 2.5e6, 11.8e6, 0}, 20e6};
        // The fifth source takes what the other four leave. For a total of 120.44 M it gets 120.44
        // - 20 = 100.44 M, so the column's parts add up to the total asked for. An index outside 0
        // to days - 1 matches no day and is passed over without a word.
        for (const auto& [at, total] : big)
            if (at == d) day.values[4] = day.net = total - 20e6;
        stack.push_back(std::move(day));
    }
    std::string html = app::render_chart_panel("Earnings by source", sources, stack);
    // Each bare <em> gets the style as an attribute. The new tag starts with "<em " and so no
    // longer matches "<em>"; the search from the next character moves on and ends when no bare tag
    // is left. The style sits between double quotes and must hold none itself.
    if (!total_style.empty())
        for (auto at = html.find("<em>"); at != std::string::npos; at = html.find("<em>", at + 1))
            html.replace(at, 4, "<em style=\"" + std::string(total_style) + "\">");
    // The width is set on a box around the chart, so the columns get as narrow as intended
    // whatever the window's 1400 px would allow.
    return "<div style=\"width:560px\">" + html + "</div>";
}

// A cut column's total is read whole, inside its plot and clear of the other
// texts, wherever its day falls; each way of losing it is found.
TEST(LayoutChecks, FindACutColumnsTotalLostAndPassItReadable) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    // The total above its column, where it lands on the legend's line.
    constexpr std::string_view kAbove =
        "top:auto;bottom:100%;left:50%;right:auto;margin-bottom:2px;padding:0;background:none;"
        "transform:translateX(-50%);writing-mode:horizontal-tb";
    // Neighbouring days at the left end, where two totals have the least room: the first against
    // the plot's edge, the second against the first. The amounts show up in the expected texts in
    // short form, 120.44e6 as "120.44M".
    const std::pair<int, double> kDonation{0, 120.44e6}, kTransfer{1, 301.92e6};
    // The first two cases are the same page with different expectations, as one misplaced total
    // should be found by the check for cut totals and by the one for text over text. The first
    // four override the total's style to break it; the last three keep the sheet's own and expect
    // nothing. Days count from 0, so 88 and 89 are the last two of 90, and 6 is the last of 7.
    const std::vector<CheckCase> cases = {
        {"a cut column's total over the legend", earnings_chart(30, {kDonation, kTransfer}, kAbove),
         "cut column's total \"120.44M\" touches \"Missions\""},
        {"a cut column's total over the legend, as text over text", earnings_chart(30, {kDonation, kTransfer}, kAbove),
         "\"Missions\" over \"120.44M\""},
        {"the first column's total past the plot's left edge",
         earnings_chart(30, {kDonation, kTransfer}, "left:-24px;transform:none;writing-mode:horizontal-tb"),
         "cut column's total \"120.44M\" past the plot's left"},
        {"a cut column's total over two lines",
         earnings_chart(30, {kDonation, kTransfer}, "writing-mode:horizontal-tb;white-space:normal;word-break:break-all;"
                                                    "width:18px;transform:none"),
         "broken over lines"},
        {"two cut days side by side at the left end", earnings_chart(30, {kDonation, kTransfer}), ""},
        {"two cut days side by side at the right end of 90 narrow columns",
         earnings_chart(90, {{88, 120.44e6}, {89, 301.92e6}}), ""},
        {"a cut day at each end", earnings_chart(7, {{0, 120.44e6}, {6, 301.92e6}}), ""},
    };
    // Makes sure the charts really hold cut columns before a browser is started. If the scale
    // stopped cutting them, the sound cases would pass with no total on the page to judge.
    for (const CheckCase& c : cases)
        ASSERT_NE(c.content.find("stk cut"), std::string::npos) << c.what << ": the chart draws cut columns";
    expect_found_faults(*chromium, home, cases);
}

// A confirming button pressed as a player presses it: its first press, refused,
// changes its label, and the button must still be under the pointer for the
// second. Each of the mail screen's deletes and the shell's confirm buttons, at
// the end of a bar that wraps (too narrow for the longer label, and with room),
// two pressed in turn each on the page as it was, and presses that never get
// to ask.
struct PressCase {
    // The selector chooses which buttons of the page are pressed. The other two do the same work
    // as in CheckCase.
    std::string what, content, selector;
    std::string fault;   // a piece of the fault's text, or "" for a sound page
};

TEST(LayoutChecks, FindAConfirmingButtonThatMovesFromItsPointer) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    // Builds a wrapping bar of two plain buttons and the one under test. At 280 px the button fits
    // beside the others until its label grows, then drops to the next row; at 600 px there is room
    // for the longer label too. The button's markup goes in as an argument, not into the format
    // text, because fmt would read braces there, in a script for instance, as fields of its own.
    const auto bar = [](int width, std::string_view last) {
        return panel(fmt::format("<div class=\"body\"><div style=\"display:flex;flex-wrap:wrap;gap:6px;width:{}px\">"
                                 "<button class=\"btn sm\">Mark read</button><button class=\"btn sm\">Mark unread"
                                 "</button>{}</div></div>",
                                 width, last));
    };
    // The handler returns what mailSure gives, and a false return cancels the click's default
    // action, here the sending of a form. The script is joined to the button, so a case that uses
    // this string has both.
    const std::string mail_delete = "<button class=\"btn sm\" onclick=\"return mailSure(this)\">Delete</button>" +
                                    std::string(app::kMailSureScript);
    // Carries nothing but its question in an attribute and no script of its own: asking it is left
    // to the shell the page is set in, so this case tests the shell's part.
    const std::string shell_delete = "<button class=\"btn sm\" data-confirm=\"Delete this link?\">Delete</button>";
    std::string rows;
    // Sixty paragraphs put the bar of one case below the foot of the window, so its button has to
    // be brought into view before a pointer can reach it.
    for (int i = 0; i < 60; ++i) rows += "<p>Sorted mail " + std::to_string(i) + "</p>";
    // Used for the cases whose buttons ask before they act. The last two cases name ".panel
    // button" instead, as their buttons have neither a mailSure handler nor a data-confirm
    // question to be known by.
    const std::string confirming(kConfirmingButtons);
    // A moved button is named by both its labels: first the one it shows after the press, then the
    // one that was pressed. The two cases at 280 px differ in that new label, "Press again to
    // delete" from the mail's script and "Delete this link?" from the attribute.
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
    // Declared after the temporary home, and locals are destroyed in reverse order, so the browser
    // closes before the directory that holds its profile goes.
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    // The height is set here as well as the width, since one case depends on its button lying
    // below the window's foot. At a height left to chance, that button might already be in view.
    ASSERT_TRUE(set_window_size(browser, {1400, 650})) << browser.error();
    // Each case gets a page of its own and a new navigation, because a press leaves marks: it
    // changes a label and may send a form. A page carried over would start the next case with a
    // button already half confirmed.
    for (const PressCase& c : cases) {
        ShellContentPage page(c.content, "dashboard", "/checked");
        ASSERT_EQ(page.failure(), "") << c.what;
        ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token()))
            << c.what << ": " << browser.error();
        // This step is what sets the loop apart from expect_found_faults: the buttons are pressed
        // rather than the page merely measured. The faults come back in the same form, so
        // expect_fault can judge them.
        const auto faults = pressed_button_faults(browser, c.selector);
        ASSERT_TRUE(faults) << c.what << ": " << browser.error();
        expect_fault(c.what, *faults, c.fault);
    }
}

// The place check: boxes that scroll on their own, a column of links, a list
// that scrolls both ways and a list the page's script draws once its data is
// in, keep their place through a reload and a soft reload; a list the page
// sends back to its top once drawn is found, and so is a page with no such box.
TEST(LayoutChecks, FindABoxThatLosesItsPlaceAndPassThoseThatKeepIt) {
    auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    std::string links, rows, wide;
    // Forty entries are far more than 120 px can show, so the boxes made from them have somewhere
    // to scroll to. A box whose content fits has no place to lose.
    for (int i = 0; i < 40; ++i) {
        links += "<p style=\"margin:0\"><a href=\"#f" + std::to_string(i) + "\">Label " + std::to_string(i) + "</a></p>";
        rows += "<tr><td>Sorted mail " + std::to_string(i) + "</td></tr>";
        wide += "<tr><td>Jita IV - Moon 4 " + std::to_string(i) + "</td></tr>";
    }
    // Three boxes that must keep their place: a column of links, a table 2400 px wide that scrolls
    // both ways, and an empty box filled 50 ms after the page's script runs. That last one can't
    // be scrolled back until its rows are in, so a place restored at once would be lost. The rows
    // stand inside a script string in single quotes and must hold no apostrophe.
    const std::string kept = panel("<div class=\"body\"><div style=\"height:120px;overflow:auto\">" + links + "</div>"
                                   "<div class=\"scroll\" style=\"height:120px\"><table style=\"width:2400px\">" + wide + "</table></div>"
                                   "<div class=\"scroll\" id=\"late\" style=\"height:120px\"></div></div>") +
                             // Drawn once the page's data is in: a moment after it opens.
                             "<script>setTimeout(function () { document.getElementById('late').innerHTML = "
                             "'<table>" + rows + "</table>'; }, 50);</script>";
    // True once the late box has a row; the double negation turns the element, or null, into a
    // plain boolean. It is an expression without a semicolon, because it is pasted into the
    // condition of an if.
    const std::string late_drawn = "!!document.querySelector('#late tr')";
    // Adds to the other cases an expression that tells when the page is fully drawn. A page that
    // draws nothing late gives "true".
    struct PlaceCase {
        std::string what, content, ready;
        std::string fault;   // a piece of the fault's text, or "" for a page that keeps every place
    };
    // In the second case the script finds no "again" on its first run and sets it, so a later load
    // puts the progress line above the boxes and shifts them all down the page; their own scroll
    // places must hold all the same. The last case expects a fault because a page without such a
    // box would otherwise pass with nothing tested.
    const std::vector<PlaceCase> cases = {
        {"a column, a list both ways and a list drawn late", kept, late_drawn, ""},
        {"a column, a list both ways and a list drawn late, with a progress line put above them on the next load",
         kept + "<script>if (sessionStorage.getItem('again')) { var line = document.createElement('div');"
                " line.className = 'mail-job'; line.textContent = 'Marking 1 mail read';"
                " document.querySelector('.panel .body').prepend(line); } sessionStorage.setItem('again', '1');</script>",
         late_drawn, ""},
        // The page's reset comes in the frame after the page has loaded, or at
        // once in a soft reload, which runs it as it swaps the content in: in
        // either, after the shell has put the boxes back.
        {"a list its page sends back to its top once drawn",
         kept + "<script>(function () { function reset() { requestAnimationFrame(function () {"
                " document.getElementById('top').scrollTop = 0; }); }"
                " if (document.readyState === 'complete') reset(); else addEventListener('load', reset); })();</script>" +
             panel("<div class=\"scroll\" id=\"top\" style=\"height:120px\"><table>" + rows + "</table></div>"),
         late_drawn, "div#top.scroll lost its place: at 0 px down"},
        {"a page with no box that scrolls on its own", panel("<div class=\"body\"><p>Ready.</p></div>"), "true",
         "no box scrolls on its own"},
    };
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_width(browser, 1400)) << browser.error();
    // Both ways have the same signature, so the loop can take them as plain function pointers. The
    // text beside each goes into the messages and tells which of the two failed.
    const std::pair<std::string_view, bool (*)(HeadlessBrowser&)> ways[] = {{"a reload", reload_page},
                                                                           {"a soft reload", soft_reload_page}};
    // Four cases by two ways make eight runs. The page is served and opened anew in the inner
    // loop, so the second way starts from a first load and not from where the first way left the
    // page.
    for (const PlaceCase& c : cases)
        for (const auto& [way, again] : ways) {
            ShellContentPage page(c.content, "dashboard", "/checked");
            ASSERT_EQ(page.failure(), "") << c.what;
            ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token())) << c.what << ": " << browser.error();
            // Tests the expression at once and then again 20 ms after each miss. The promise
            // resolves only when the page is ready, and only with true, so the places are not
            // taken while the late box is still empty. With "true" it resolves on the first look.
            ASSERT_TRUE(browser.evaluate("new Promise(function (done) { (function wait() { if (" + c.ready +
                                         ") done(true); else setTimeout(wait, 20); })(); })", std::chrono::seconds(30)))
                << c.what;
            // The reload is handed over as a function, so the check can run it between noting the
            // places and comparing them. The capture is written again = again because a structured
            // binding could not be captured by its bare name before C++20. The ready expression
            // goes along as well, since the late box is drawn afresh after a reload.
            const auto faults = place_faults(browser, [&browser, again = again] { return again(browser); }, c.ready);
            ASSERT_TRUE(faults) << c.what << " after " << way << ": " << browser.error();
            // The result is searched as raw JSON here, not decoded as in expect_fault. An expected
            // piece must therefore hold no quote or backslash, which JSON would write differently;
            // "div#top.scroll lost its place: at 0 px down" has neither.
            if (c.fault.empty()) {
                EXPECT_EQ(*faults, "[]") << c.what << " after " << way;
                // Goes on to the next way of reloading, not to the next case.
                continue;
            }
            EXPECT_NE(faults->find(c.fault), std::string::npos) << c.what << " after " << way << ": " << *faults;
        }
}

// What nearly fits: a box that scrolls sideways by a few pixels and a short
// name broken a word a line are found; a box whose content fits, the chains by
// planet type made wider by an open layout, one that scrolls far on purpose, a long text wrapped narrow, a name on two lines and
// one cut to two lines with its ellipsis pass. And a table's one line that
// starts left of its heading is found among the layout's faults, the same
// line under it passes.
TEST(LayoutChecks, FindWhatNearlyFitsAndPassWhatFits) {
    const auto chromium = find_chromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    TempHome home(TempHome::Sealing::UserKey);
    show_players_online();
    // Four words of different lengths, one with a hyphen. In a 60 px cell it breaks a word to a
    // line, which is a fault; in 160 px it takes two lines and passes.
    const std::string name = "Ilsa Varkonen-Tesserine Aldermoor Vex";
    // Takes the whole cell, tag included, so a case can set the cell's own width and style. The
    // two short number cells after it make it one column of a table among others, as a name in a
    // list is.
    const auto table = [](std::string_view cell) {
        return panel("<div class=\"scroll\"><table><tr>" + std::string(cell) +
                     "<td class=\"num\">5</td><td class=\"num\">4</td></tr></table></div>");
    };
    // The chains by planet type, 12 px too wide for their panel, with a row's layout open or none.
    const auto chains = [](std::string_view layout) {
        return panel("<details data-pi=\"every-chain-by-planet-type\" open><summary><h2>Chains</h2></summary>"
                     "<div class=\"scroll\" style=\"width:300px\"><div style=\"width:312px\">Coolant " +
                     std::string(layout) + "</div></div></details>");
    };
    // Small and large overflow are told apart by size: 312 in 300 is 12 px over and a fault, 640
    // in 300 is 340 px over and taken as meant. The long subject stands in the same 60 px as the
    // name yet passes, which shows that narrow wrapping is a fault for a short name and not for a
    // sentence.
    const std::vector<CheckCase> near = {
        {"a box that scrolls sideways by 12 px",
         panel("<div class=\"body\"><div class=\"scroll\" style=\"width:300px\"><div style=\"width:312px\">Tritanium"
               "</div></div></div>"),
         "scrolls sideways by 12 px: 312 in 300"},
        {"a box whose content fits", panel("<div class=\"body\"><div class=\"scroll\" style=\"width:300px\"><div "
                                           "style=\"width:300px\">Tritanium</div></div></div>"),
         ""},
        {"the chains by planet type a few pixels too wide with a layout open",
         chains("<details open><summary>Show layout</summary>Base</details>"), ""},
        {"the chains by planet type a few pixels too wide with every layout shut",
         chains("<details><summary>Show layout</summary>Base</details>"), "scrolls sideways by 12 px: 312 in 300"},
        {"a box that scrolls far on purpose", panel("<div class=\"body\"><div class=\"scroll\" style=\"width:300px\">"
                                                    "<div style=\"width:640px\">Tritanium</div></div></div>"),
         ""},
        {"a name a word a line", table("<td style=\"width:60px\">" + name + "</td>"), "a word a line: "},
        {"a name on two lines", table("<td style=\"width:160px\">" + name + "</td>"), ""},
        {"a long subject wrapped narrow",
         table("<td style=\"width:60px\">Moon mining schedule for the next month, every Tuesday</td>"), ""},
        {"a name cut to two lines with its ellipsis",
         table("<td style=\"width:60px;display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:2;"
               "overflow:clip;overflow-clip-margin:content-box\">" + name + "</td>"),
         ""},
    };
    HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    ASSERT_TRUE(browser.ok()) << browser.error();
    ASSERT_TRUE(browser.watch_pages()) << browser.error();
    ASSERT_TRUE(set_window_width(browser, 1400)) << browser.error();
    // The same steps as in expect_found_faults, written out because the pages are measured by
    // another check.
    for (const CheckCase& c : near) {
        ShellContentPage page(c.content, "dashboard", "/checked");
        ASSERT_EQ(page.failure(), "") << c.what;
        ASSERT_TRUE(browser.navigate(page.origin() + "/checked?k=" + app::session_token())) << c.what << ": " << browser.error();
        // Looks at the whole page, without a selector. These findings are kept apart from those of
        // layout_faults, so a case in this list says nothing about what the other check would
        // report.
        const auto faults = near_fit_faults(browser);
        ASSERT_TRUE(faults) << c.what << ": " << browser.error();
        expect_fault(c.what, *faults, c.fault);
    }
    // Stops inside the cell's opening tag, so a case can add a style before closing it with ">".
    // The colspan of 3 spans the three headings and makes this the table's one line, starting in
    // the first column under "Job".
    const std::string jobs = "<div class=\"scroll\"><table><thead><tr><th>Job</th><th>Pilot</th><th class=\"num\">Runs</th>"
                             "</tr></thead><tbody><tr><td colspan=\"3\" class=\"muted\"";
    // This pair goes through layout_faults, which is the check that compares the line with its
    // heading. Cell and heading share a left edge, so a text 4 px in and 12 px left of its heading
    // means the heading's text starts at 4 + 12 = 16 px. That 16 comes from the sheet, so a new
    // padding there changes the number expected here.
    expect_found_faults(*chromium, home,
                        {{"a table's one line left of its heading",
                          panel(jobs + " style=\"padding-left:4px\">No jobs yet.</td></tr></tbody></table></div>"),
                          "\"No jobs yet.\" starts 12 px left of its heading \"Job\""},
                         {"a table's one line under its heading", panel(jobs + ">No jobs yet.</td></tr></tbody></table></div>"),
                          ""}});
}

}  // namespace
}  // namespace vantrel::test
