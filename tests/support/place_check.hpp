// Whether the boxes of a page that scroll on their own keep their place when
// the same screen comes again: every box in the content that scrolls (the
// content area itself aside) is scrolled part of the way, upright and
// sideways; the test loads the screen again its own way (a reload, a player's
// action whose answer comes back to the screen, the shell's soft reload); and
// once the page is ready each box, found again by its tag, id and classes and
// its place among the boxes alike, is read where it stands: scrolled as far as
// it was, or, when a line put above the page moved the box, with one of the
// rows it showed (a link or field, by its address or name and value) where
// it stood in the window. The scripts that measure are in
// tests/support/layout_checks/ with the layout checks' own.
#pragma once
#include "tests/support/headless_browser.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

// Scrolls each box that scrolls on its own by the lesser of 900 px and 60% of
// what it scrolls; `again` loads the screen again (false when it could not);
// `ready` is a page expression that holds once the page has drawn what it
// draws late (its lists from data it asks for). The faults as a JSON array of
// texts ("[]" when every box kept its place), or nothing when the page can't
// be read. A page with no such box is a fault too: there was nothing to keep.
std::optional<std::string> place_faults(HeadlessBrowser& browser, const std::function<bool()>& again,
                                        std::string_view ready = "true");

// A step for place_faults: the page loaded again as the browser reloads it.
bool reload_page(HeadlessBrowser& browser);
// A step for place_faults: the shell's soft reload, done.
bool soft_reload_page(HeadlessBrowser& browser);

// An item of a list a player presses on, or presses beside (a row she ticked,
// then a bar's button), and the page the press loads.
struct PressedItem {
    std::string item;          // a page expression for the element watched, on both pages
    std::string press = {};    // a page expression for the element pressed at its centre; the item when empty
    std::string ready = "true";   // holds once the new page has drawn what it draws late
};

// Presses with the mouse at the centre of what `pressed.press` names, waits
// for the page that loads and, once it is ready, reads where the item is.
// "" when it stands where it stood within 3 px; else where it was and where
// it went, with its box's view (or that the press would land on something
// else); nothing when a page can't be read.
std::optional<std::string> pressed_item_moves(HeadlessBrowser& browser, const PressedItem& pressed);

// A press that acts on rows of a list (opens one, marks or deletes ticked
// ones, a reader's button about the open one), and the rows the list showed.
struct PressedRows {
    std::string list;          // a page expression for the box that scrolls the rows, on both pages
    std::string key;           // a page function giving a row's key (its tick box's value)
    std::string press;         // a page expression for the element pressed at its centre
    std::string anchor = {};   // the key of the row acted on; none, or out of view: the rows in view are kept
    std::string item = {};     // a page expression for an element that must stay where it stood (the pressed link)
    bool rows_stay = true;     // false: only that the row acted on shows whole below the list's heading
    bool by_keys = false;      // pressed by focusing it and pressing Enter instead of the mouse
    std::string ready = "true";
};

// Presses with the mouse at the centre of `press` (or with Enter on it), waits for the page that
// loads and, once it is ready, reads where each row that showed in the
// list's view (below its sticky heading) stands now. The row acted on and the
// rows above it stay where they stood; those below move only by what the rows
// between changed height (a deleted row's whole height: they close its gap).
// Rows whose place falls out of the list's new view (a note above the page
// moved the list) are not read. Also: the row acted on, when it stood whole in view
// and is still there, shows whole below the heading; the item stays within
// 3 px. A link wrapped over lines is pressed at the middle of its middle
// line. "" when all holds; else what moved, with the list's view before and
// after; nothing when a page can't be read.
std::optional<std::string> pressed_rows_move(HeadlessBrowser& browser, const PressedRows& pressed);

}  // namespace vantrel::test
