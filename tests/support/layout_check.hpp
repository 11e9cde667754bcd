// What a player would see wrong in a drawn page, read in a headless browser:
// - content wider than the window, a panel, reading or table cell wider than
//   its box, a table part narrower than its table;
// - a diagram label with a line through its letters;
// - two texts drawn over each other anywhere in the content (what floats fixed
//   in the window, like the note about a page's age, and an opened drop-down
//   cover it on purpose), two pieces of
//   text of the named parts touching on one line with no space between them
//   (a title run into its detail);
// - text or a field on the inner left or right edge of its panel, card or
//   bordered box; a button, chip, card, reading, field or segment on the left,
//   right or bottom edge of its panel;
// - a button, tab, segment, chip, key, filter or column heading on two lines;
//   a button in the browser's own look;
// - a column, chip or button cut off sideways with no scroll bar in sight (or
//   its bar more than a window's height under it) or past the window; a
//   scrolling box cut off by a box that clips it;
// - a table column squeezed to a word a line beside one long line, or onto
//   three lines beside a field or select over 240 px wide;
// - a text field or text area left at the browser's width (under 300 px) on a
//   line of its own in a form over 700 px wide, a button stretched over 600 px,
//   a separator ("·", "," or "/") alone on a line of a cell or paragraph;
// and what a narrow window must not lose: a tab of the top bar outside its
// strip, the bar's title cut, its players count missing or out of sight, a
// column the sheet stacks under another hidden instead, Home's Needs attention
// above the end of Pilots where the two share a column, a date or time in a
// When column over two lines.
// - a button, field, select or link out of reach past the edge of a box that
//   hides what overflows it; text on the inner edge of any drawn box (a border
//   or a fill of its own); a segment whose buttons are not on one row; an
//   opened details whose content starts above its summary's foot; a field
//   whose placeholder is wider than the field;
// - a scroll bar wider than the sheet's 10 px (or a sideways one higher), in
//   the window or in any box that scrolls; a button's, pill's or chip's label
//   drawn past its own box (wrapped under it, run past its side); a count or
//   short number ("1 / 1", "12", "3.4M") broken over two lines anywhere in the
//   content;
// - a stacked chart's cut column whose total is broken over lines, past its
//   plot's sides or foot or its chart's top, or within 2 px of another text.
// - a current item (a chosen link, a selected or current row) out of view of
//   the box that scrolls it on its own as the page opens;
// - a table's first cell whose text starts left of its column's heading.
// Pages are visited at each window size in turn; screenshots are kept when
// VANTREL_KEEP_SHOTS is set (into test-artifacts/ of the folder the test runs
// in), at every size or at those it lists ("1400,1920,1366x650").
// Each check is a script of its own in tests/support/layout_checks/, built
// into the tests; this side opens the windows, calls the scripts and reads them.
#pragma once
#include "tests/support/headless_browser.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

// A check's script from tests/support/layout_checks/ (the file's name without
// ".js"), built into the tests: one function expression, which its caller
// calls with the check's arguments. A name not built in gives a check that
// reports just that.
std::string check_script(std::string_view name);
// The same with the functions of the script `shared` (declarations only) in
// reach of the check's own.
std::string check_script_with(std::string_view shared, std::string_view name);

// When VANTREL_KEEP_SHOTS is set, the window as it shows now, saved as
// test-artifacts/<name>.png under the folder the test runs in.
void keep_window_shot(HeadlessBrowser& browser, std::string_view name);

// A page to check: a name for messages, its full address, the CSS selector
// list of the parts whose texts must not run together, and a statement run in
// the page before it is measured (a player's click, such as opening a details).
struct LayoutStop {
    std::string name, url, regions, prepare = {};
};

// A window's inner size in CSS pixels.
struct WindowSize {
    int width = 0, height = 1000;
};

// Sets the window to `width` CSS pixels (1000 high, scale 1). False when the browser refuses.
bool set_window_width(HeadlessBrowser& browser, int width);
bool set_window_size(HeadlessBrowser& browser, WindowSize size);

// The faults of the page shown now (at most twelve), as a JSON array of texts
// ("[]" when none), or nothing when the page can't be read. Besides the named
// parts, every reading is read for a number broken over two lines, every
// price history's key for a mark too small to see or not in its series' colour,
// and the whole content for a box that scrolls sideways by a few pixels (but
// those of kDeliberateSideScrolls).
std::optional<std::string> layout_faults(HeadlessBrowser& browser, std::string_view regions);

// What nearly fits: a box in the content that scrolls sideways by under 40 px
// (but those of kDeliberateSideScrolls), as layout_faults reads it too, and a
// cell's text of 40 characters or fewer broken a word a line over three lines
// or more (lines its cell hides not counted), which layout_faults leaves to the
// screens that ask: some columns of long names wrap them narrow in a narrow
// window. A JSON array of texts ("[]" when none), or nothing when the page
// can't be read.
std::optional<std::string> near_fit_faults(HeadlessBrowser& browser);

// A box that scrolls sideways by a little on purpose, which the near-fit
// check passes: a CSS selector and why it scrolls.
struct DeliberateSideScroll {
    std::string_view selector, why;
};
inline constexpr DeliberateSideScroll kDeliberateSideScrolls[] = {
    {".mb-main > .scroll",
     "the market browser's item list: its last columns scroll inside the panel, the bar in view, so that "
     "the side column of groups keeps its width beside it"},
    {".panel:has(#lp-list) > .scroll",
     "the LP offers: the list's last columns scroll inside its panel, the bar in view, so that the offer's "
     "inspector stays beside it"},
    {"[data-pi=\"every-chain-by-planet-type\"] > .scroll:has(details[open])",
     "the chains by planet type with a layout open: from 1600 px down an open diagram keeps nine tenths of its "
     "own 640 px, where its smallest labels still read, so the list scrolls sideways inside its panel, the bar "
     "kept in view, by a few pixels where the window is only just too narrow for it"},
};

// Keeps a count of players on the game's server in this home's cache for longer
// than any test runs, so the top bar of every page carries it, as it does while
// the server is up. expect_clean_layouts does this itself.
void show_players_online();

// The widths a page is drawn at: a wide window, a common one, and each width
// the sheet changes at, just above it and at it (where each layout is at its
// narrowest and the next at its widest).
const std::vector<int>& layout_widths();

// The windows every stop is drawn in: each of layout_widths() 1000 high, and a
// laptop's window, 1366 by 650.
const std::vector<WindowSize>& layout_windows();

// The windows in which the pages a test draws can be laid out otherwise than
// in another window, read from the pages themselves: 1920, 1400 and 1100 px
// wide, a laptop's 1366 by 650, and both sides of each width at which the
// style sheet changes a part of one of the pages read (just above it and at
// it, where one of their layouts is at its widest and the next at its
// narrowest). In the other windows of layout_windows() those pages are laid out
// as in a neighbour, only a few pixels wider or narrower within one layout, so a
// fault of theirs that shows there shows in the windows given too. A page whose
// sheet has a media rule of another kind is drawn in every window, and so is
// every page when VANTREL_EVERY_WINDOW is set (to compare).
class PageWindows {
public:
    // Reads the page shown now (once its content is drawn and prepared); false
    // when it can't be read.
    bool read(HeadlessBrowser& browser);
    // Widest first, 1366 by 650 last, as layout_windows().
    std::vector<WindowSize> windows() const;
    // The widths of those 1000 px high, widest first, as layout_widths().
    std::vector<int> widths() const;

private:
    bool every_ = false;
    std::vector<int> breaks_;   // a width at which the sheet changes a read page, 1 px below the change
};

// The windows of PageWindows for the stops, each opened (and prepared) once;
// every window when one can't be read (with a gtest failure).
std::vector<WindowSize> windows_of(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops);

// Visits every stop in every window and expects no fault in any (gtest
// expectations naming the page and the window).
void expect_clean_layouts(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops,
                          const std::vector<WindowSize>& windows = layout_windows());

// ---- A pressed button under its pointer ----
// The buttons whose first press is refused and asks for a second: the shell's
// confirm buttons and the mail screen's deletes.
inline constexpr std::string_view kConfirmingButtons = "[data-confirm], [onclick*=\"mailSure\"]";

// Presses each shown button the selector finds, one after the other, at its
// middle as a player's pointer does (the browser's own mouse events, the
// button first scrolled to the middle of its view), and gives what a player's
// second press in the same place would miss, as a JSON array of texts ("[]"
// when none), or nothing when the page can't be read or pressed: a button
// under something else where it is pressed, one whose first press changes
// nothing (a confirming button asks again) or sends its form, and one that,
// changed, is no longer under the point that pressed it, or is covered there.
// What a press changes is measured as it happens, whatever the page's timers
// undo later, and each button is put back as it was before the next is
// pressed, so each is pressed on the page as it was laid out.
std::optional<std::string> pressed_button_faults(HeadlessBrowser& browser, std::string_view selector);

}  // namespace vantrel::test
