// The Library screen as the dispatcher gives it: the fixed page body, byte for
// byte and with nothing filled in, behind the note banner.
#include "app/library/library_screen.hpp"
#include "app/pagekit/query_note.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// The markup the page's script and the style sheet rely on, up to the script.
constexpr std::string_view kMarkup =
    "<div class=\"lib\"><div id=\"top\"><input id=\"q\" autofocus autocomplete=\"off\" spellcheck=\"false\" "
    "aria-label=\"Search the Library\" placeholder=\"Search everything: an ore, a gas, a site, an enemy, a wormhole "
    "code, a system, a mission\"></div><p id=\"say\" role=\"status\">Opening the Library…</p><nav id=\"tabs\" "
    "aria-label=\"Lists\"></nav><div class=\"view home\"><aside id=\"fac\" aria-label=\"Filters\"></aside><div "
    "id=\"mid\"></div><section id=\"page\" aria-label=\"Page\"></section></div><script>";

TEST(LibraryScreen, TheBodyComesAsItIsBehindTheNote) {
    ScreenTable screens;
    add_library_screen(screens);
    install_screens(std::move(screens));
    const std::string body = render_library_screen();
    EXPECT_TRUE(body.starts_with(kMarkup)) << body.substr(0, kMarkup.size());
    EXPECT_TRUE(body.ends_with("</script></div>\n"));

    ScreenRequest request{.key = "library", .query = {{"note", "Mark <saved>"}, {"q", "<b>veldspar</b>"}}};
    const std::string banner = render_query_note(request.query);
    EXPECT_NE(banner, "");
    EXPECT_EQ(render_shell_screen(request), banner + body);
    EXPECT_EQ(render_shell_screen({.key = "library", .query = {{"v", "sites"}, {"p", "x"}}}), body);
    reset_screens_for_tests();
}

}  // namespace
}  // namespace vantrel::app
