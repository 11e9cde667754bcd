// Whether the boxes of a page that scroll on their own keep their place when
// the same screen comes again: every box in the content that scrolls (the
// content area itself aside) is scrolled part of the way, upright and
// sideways; the test loads the screen again its own way (a reload, a player's
// action whose answer comes back to the screen, the shell's soft reload); and
// once the page is ready each box, found again by its tag, id and classes and
// its place among the boxes alike, is read where it stands.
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

}  // namespace vantrel::test
