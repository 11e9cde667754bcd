// The shell's cost per page: "shell.html" rendered by our template engine for a
// page with 20 pilots in the fleet strip, against the floor of writing the very
// same document from the same context by plain string concatenation. The two
// outputs are compared byte for byte before anything is timed. The ratio is
// printed after the table.
#include "app/pagekit/handler_frame.hpp"
#include "base/encoding.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/players_online.hpp"
#include "app/shell/templates.hpp"
#include "tests/support/bench_ratio.hpp"
#include "tests/support/temp_home.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace vantrel;
namespace json = boost::json;

// The fixed parts of the template, copied from assets/shell.html.
constexpr std::string_view kHeadScript = R"shell(<script>
(function () {
  var st = window.setTimeout.bind(window), si = window.setInterval.bind(window), ids = new Set();
  window.__shellTimers = { st: st, si: si, ids: ids };
  window.setTimeout = function (fn) {
    if (typeof fn !== "function") return st.apply(window, arguments);
    var args = Array.prototype.slice.call(arguments, 1);
    var id = st.apply(window, [function () { ids.delete(id); fn.apply(window, arguments); }].concat(args));
    ids.add(id);
    return id;
  };
  window.setInterval = function () {
    var id = si.apply(window, arguments);
    ids.add(id);
    return id;
  };
})();
</script>)shell";
constexpr std::string_view kLogo = R"shell(<a class="logo" href="/" aria-label="Vantrel"><svg viewBox="0 0 32 32" fill="none" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M16 2.5l11.7 6.75v13.5L16 29.5 4.3 22.75V9.25z" stroke="#eceff3"/><path d="M9 21l5-5 3 3 5-6" stroke="#4c8dff"/><circle cx="22" cy="13" r="1.6" fill="#4c8dff" stroke="#4c8dff"/></svg></a>)shell";
constexpr std::string_view kDonate = R"shell(<button class="rail-donate" type="button" data-donate-toggle aria-label="Donate in-game ISK" aria-expanded="false" aria-controls="donate-pop"><svg viewBox="0 0 24 24" fill="currentColor" stroke="none" aria-hidden="true"><path d="M12 20.5l-1.3-1.2C5.6 14.7 2.5 11.9 2.5 8.4 2.5 5.6 4.7 3.5 7.4 3.5c1.6 0 3.2.8 4.6 2.3 1.4-1.5 3-2.3 4.6-2.3 2.7 0 4.9 2.1 4.9 4.9 0 3.5-3.1 6.3-8.2 10.9z"/></svg><span class="label">Donate</span></button>)shell";
constexpr std::string_view kLaunch = R"shell(<button type="button" data-launch aria-label="Open the EVE launcher" title="Open the EVE launcher"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M12 15V3M7 8l5-5 5 5"/><path d="M4 14v5a2 2 0 002 2h12a2 2 0 002-2v-5"/></svg><span class="label">Launcher</span></button>)shell";
constexpr std::string_view kSearch = R"shell(<button class="search-btn" type="button" data-palette title="Search screens, pilots and items">Search<kbd>Ctrl K</kbd></button>)shell";
constexpr std::string_view kFleetEnd = R"shell(<div class="fleet-end"><button class="btn primary fleet-invite" type="button" data-fleet-invite title="Invite every online pilot into the fleet one of yours is boss of (form the fleet in game first)">⚑<span class="lbl"> Invite to fleet</span></button><button class="btn go sm" type="button" data-play-all title="Press Play in the EVE launcher for every account">▶<span class="lbl"> Play all</span></button><a class="btn sm" href="/access" title="Grant EVE permissions and add a character">+<span class="lbl"> Account</span></a></div>)shell";
constexpr std::string_view kNotice = R"shell(<div id="notice" class="toast" role="status" hidden><span class="notice-text"></span><a class="btn sm primary notice-action" hidden></a><button class="notice-close" type="button" aria-label="Dismiss">×</button></div>)shell";
constexpr std::string_view kPalette = R"shell(<div class="palette" id="palette" hidden><div class="palette-box" role="dialog" aria-label="Search"><input id="palette-q" type="text" placeholder="Go to a screen or pilot, or search items and the Library" autocomplete="off" spellcheck="false"><ul id="palette-list"></ul></div></div>)shell";
// Only the opening tag: rail_entry() adds the section's icon and closes the element.
constexpr std::string_view kSvgOpen = R"shell(<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">)shell";
// A page's content of a realistic size: a table of 60 rows.
std::string sample_content() {
    std::string html =
        R"(<section class="panel"><header><h2>Flip finder</h2></header><div class="scroll"><table class="sortable">)"
        R"(<thead><tr><th>Item</th><th class="num">Buy</th><th class="num">Sell</th><th class="num">Margin</th></tr>)"
        R"(</thead><tbody>)";
    // Row 3 reads 1111.00, 1223.50 and 8%. The rows depend only on i, so the content is the same
    // on each run.
    for (int i = 0; i < 60; ++i)
        html += fmt::format(R"(<tr data-key="{0}"><td>Item number {0}</td><td class="num">{1}.00</td>)"
                            R"(<td class="num">{2}.50</td><td class="num">{3}%</td></tr>)",
                            i, 1000 + i * 37, 1100 + i * 41, 5 + i % 20);
    return html + "</tbody></table></div></section>";
}

app::TemplateContext sample_context() {
    // Starts from the context the app builds for the page. The entries that would depend on the
    // user's pilots or the server are replaced below with fixed ones.
    app::TemplateContext ctx = app::shell_context("flips", "/flips", std::nullopt, std::nullopt, std::nullopt,
                                                  sample_content());
    // 20 pilots in 5 accounts of 4, one of them main, some with roles or a login to renew.
    json::array fleet;
    for (int a = 0; a < 5; ++a) {
        json::array pilots;
        for (int p = 0; p < 4; ++p) {
            // Numbers the pilots 0 to 19 across the accounts: the last pilot of account 2 is 2 * 4
            // + 3 = 11.
            const int n = a * 4 + p;
            // Pilots 3, 10 and 17 need a login, and every third one from 0 has a role. Pilot 3 has
            // both, which tests that the login text wins over the role.
            pilots.push_back(json::object{{"id", 90000000 + n},
                                          {"login", n % 7 == 3 ? "needs login" : ""},
                                          {"main", n == 0},
                                          {"name", fmt::format("Pilot {} O'Neil", n)},
                                          {"role", n % 3 == 0 ? "Hauler" : ""}});
        }
        // The last group carries the exact name that render_by_hand() compares with to leave out
        // the Play button.
        fleet.push_back(json::object{{"account", a == 4 ? std::string("Unassigned") : fmt::format("Account {}", a)},
                                     {"pilots", std::move(pilots)}});
    }
    ctx["fleet"] = std::move(fleet);
    // These texts are not empty, so the optional parts of the top bar and the status note are
    // rendered and timed. The line counts four accounts because the fifth group is the unassigned
    // one.
    ctx["fleet_line"] = "4 accounts · 20 pilots";
    ctx["players"] = "23,456";
    ctx["status_note"] = "Saving the star map…";
    return ctx;
}

// ---- the floor: the same document by hand ----

std::string_view text(const json::value& v) {
    return v.is_string() ? std::string_view(v.get_string()) : std::string_view();
}
// A missing key also reads as empty, unlike at(), which throws.
std::string_view text(const json::object& o, std::string_view k) {
    auto it = o.find(k);
    return it == o.end() ? std::string_view() : text(it->value());
}
// Only a real true counts: a missing key, a number or a string is false.
bool flag(const json::object& o, std::string_view k) {
    auto it = o.find(k);
    return it != o.end() && it->value().is_bool() && it->value().get_bool();
}
// Uses the app's own escaping function, so the floor pays for escaping as well and special
// characters come out in the app's form.
void esc(std::string& out, std::string_view t) { app::append_template_escaped(out, t); }

std::string url_encoded(std::string_view t) { return url_encode(t); }

// Writes one link of the side rail, with the line break in front, so a skipped section leaves no
// blank line. The label appears twice, for screen readers and as visible text.
void rail_entry(std::string& out, const json::object& s) {
    out += "\n<a href=\"";
    esc(out, text(s, "href"));
    out += '"';
    if (flag(s, "on")) out += " class=\"on\" aria-current=\"page\"";
    out += " aria-label=\"";
    esc(out, text(s, "label"));
    out += "\">";
    out += kSvgOpen;
    // The icon is markup for the inside of the svg element, so it goes in unescaped. Escaping it
    // would show tags as text.
    out += text(s, "icon");
    out += "</svg><span class=\"label\">";
    esc(out, text(s, "label"));
    out += "</span></a>";
}

// Appends the page from top to bottom into one string. Keys read with at() must be present or it
// throws, and the get_array() and get_object() calls take the kind of value as given. Each
// literal, line breaks included, has to follow the template, because World compares the two
// outputs byte for byte.
std::string render_by_hand(const app::TemplateContext& c) {
    std::string out;
    // A starting capacity to save early regrowth, not a limit: a longer page makes the string
    // grow.
    out.reserve(16 * 1024);
    // Used in the stylesheet address, the status bar and the script address.
    const std::string_view version = text(c, "version");
    out += "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    esc(out, text(c, "title"));
    out += " — Vantrel</title>\n<link rel=\"icon\" href=\"/static/icon.ico\">\n"
           "<link rel=\"stylesheet\" href=\"/static/style.css?v=";
    esc(out, version);
    out += "&amp;a=28\">\n";
    out += kHeadScript;
    out += "\n</head>\n<body>\n<div class=\"app\">\n<nav class=\"rail\" aria-label=\"Screens\">\n";
    out += kLogo;
    // The sections are walked twice: first those without the "bottom" flag, then, after the spacer
    // and the buttons, those with it. Each pass keeps the order of the list.
    const auto& sections = c.at("sections").get_array();
    for (const auto& s : sections)
        if (!flag(s.get_object(), "bottom")) rail_entry(out, s.get_object());
    out += "\n<span class=\"rail-grow\"></span>";
    // Decided once for both the button here and the dialog near the end of the page. The button's
    // aria-controls refers to the dialog's id, so the two must appear or vanish together.
    const bool support = !text(c, "support_name").empty();
    if (support) {
        out += '\n';
        out += kDonate;
    }
    out += '\n';
    out += kLaunch;
    for (const auto& s : sections)
        if (flag(s.get_object(), "bottom")) rail_entry(out, s.get_object());
    out += "\n</nav>\n<header class=\"topbar\">";
    const auto& tabs = c.at("section_tabs").get_array();
    // With tabs the heading is the name of the section, which also labels the tab bar. Without
    // them it is the title of the page.
    if (!tabs.empty()) {
        out += "\n<h1>";
        esc(out, text(c, "section_label"));
        out += "</h1>\n<nav class=\"sectabs\" aria-label=\"";
        esc(out, text(c, "section_label"));
        out += " screens\">";
        for (const auto& t : tabs) {
            const auto& o = t.get_object();
            out += "<a href=\"";
            esc(out, text(o, "href"));
            out += '"';
            if (flag(o, "on")) out += " class=\"on\" aria-current=\"page\"";
            out += '>';
            esc(out, text(o, "label"));
            out += "</a>";
        }
        out += "</nav>";
    } else {
        out += "\n<h1>";
        esc(out, text(c, "title"));
        out += "</h1>";
    }
    out += "\n<span class=\"top-info\">";
    // An empty text drops the whole span, not only its contents. The player count below follows
    // the same rule.
    if (!text(c, "fleet_line").empty()) {
        out += "<span>";
        esc(out, text(c, "fleet_line"));
        out += "</span>";
    }
    if (!text(c, "players").empty()) {
        out += "<span title=\"Players on Tranquility (ESI, a minute old at most)\"><i class=\"dot on\"></i>"
               "Tranquility · <b>";
        esc(out, text(c, "players"));
        out += "</b> online</span>";
    }
    out += "<span title=\"EVE time (UTC)\">EVE <b data-eve-clock></b></span></span>\n";
    out += kSearch;
    out += "\n</header>\n<div class=\"fleet\" aria-label=\"Your pilots\">";
    // May hold something other than an integer, so its kind is checked before it is compared. In
    // that case no pilot is marked as current.
    const json::value& char_id = c.at("character_id");
    // Room for any 64-bit number, which needs at most 20 characters with its sign. One buffer
    // serves all pilots, which avoids a string for each id.
    char num[32];
    for (const auto& g : c.at("fleet").get_array()) {
        const auto& go = g.get_object();
        const std::string_view account = text(go, "account");
        out += "\n<div class=\"fleet-acct\">";
        for (const auto& p : go.at("pilots").get_array()) {
            const auto& po = p.get_object();
            const int64_t id = po.at("id").to_number<int64_t>();
            // The length is the end returned by format_to minus the start, as no terminating zero
            // is written. The view is good only until the next pilot overwrites the buffer.
            const std::string_view id_text(num, static_cast<size_t>(fmt::format_to(num, "{}", id) - num));
            out += "<a class=\"pilot";
            // Continues the class attribute opened just above. The closing quote comes with the
            // next piece, so nothing may be added between them.
            if (char_id.is_int64() && char_id.get_int64() == id) out += " on";
            out += "\" href=\"/character/";
            out += id_text;
            out += "\" title=\"";
            esc(out, text(po, "name"));
            out += "\"><span class=\"ring\"><img src=\"https://images.evetech.net/characters/";
            out += id_text;
            out += "/portrait?size=64\" alt=\"\" loading=\"lazy\"></span><span class=\"who\"><b>";
            esc(out, text(po, "name"));
            if (flag(po, "main")) out += " <span class=\"star\">★</span>";
            out += "</b><span>";
            // The first text that isn't empty wins: login, then role, then a fixed one. Pilot 3
            // shows "needs login", pilot 6 "Hauler" and pilot 1 "signed in".
            std::string_view line = text(po, "login");
            if (line.empty()) line = text(po, "role");
            if (line.empty()) line = "signed in";
            esc(out, line);
            out += "</span></span></a>";
        }
        // The group of pilots without an account gets no Play button and an empty account in its
        // link, while the link's title still names the group.
        const bool assigned = account != "Unassigned";
        if (assigned) {
            out += "<button class=\"play-sm\" type=\"button\" data-play=\"";
            esc(out, account);
            out += "\" title=\"Press Play for ";
            esc(out, account);
            out += " in the EVE launcher\">▶</button>";
        }
        out += "<a class=\"add-sm\" href=\"/access?account=";
        // URL encoding comes first, for the query value, and HTML escaping second, for the
        // attribute around it. The other way round, the escapes themselves would be URL-encoded.
        if (assigned) esc(out, url_encoded(account));
        out += "\" title=\"EVE access for ";
        esc(out, account);
        out += "\">+</a>\n</div>";
    }
    out += '\n';
    out += kFleetEnd;
    out += "\n</div>\n<main class=\"content\">";
    // Tabs need a numeric character_id, since to_number() throws for anything that isn't a number.
    if (flag(c, "show_tabs")) {
        out += "\n<nav class=\"subnav\">";
        for (const auto& t : c.at("tabs").get_array()) {
            const auto& o = t.get_object();
            out += "<a href=\"/character/";
            out += fmt::format("{}", char_id.to_number<int64_t>());
            // The overview tab is the bare address, such as /character/90000001, and other tabs
            // add their id after a slash.
            if (text(o, "id") != "overview") {
                out += '/';
                esc(out, text(o, "id"));
            }
            out += '"';
            if (flag(o, "on")) out += " class=\"on\"";
            out += '>';
            esc(out, text(o, "label"));
            out += "</a>";
        }
        out += "</nav>";
    }
    out += '\n';
    // The content is finished HTML and goes in as it stands, unlike the texts around it.
    out += text(c, "content");
    out += "\n</main>\n<footer class=\"statusbar\"><span class=\"status-note";
    const std::string_view note = text(c, "status_note");
    // The class attribute is still open here, so this must come before the piece that closes it.
    if (!note.empty()) out += " info";
    out += "\">";
    esc(out, note);
    out += "</span>";
    if (flag(c, "plain_files"))
        out += "<a class=\"warn\" href=\"/access\" title=\"See Backup on EVE access\">Some data isn't encrypted</a>";
    out += "<span class=\"grow\"></span>";
    if (!text(c, "scan_ages").empty()) {
        out += "<span class=\"muted\" title=\"When each scan last finished\">";
        esc(out, text(c, "scan_ages"));
        out += "</span>";
    }
    const std::string_view update = text(c, "update_note");
    // The link is written even when there is no update and is then only hidden, whereas an empty
    // scan_ages leaves its span out altogether.
    out += "<a class=\"status-update\" href=\"/update\"";
    if (update.empty()) out += " hidden";
    out += '>';
    esc(out, update);
    out += "</a><a class=\"muted\" href=\"/update\">Vantrel ";
    esc(out, version);
    out += "</a><span>ESI ";
    esc(out, text(c, "compat"));
    out += "</span></footer>\n</div>";
    if (support) {
        const std::string_view name = text(c, "support_name");
        out += "\n<div class=\"donate-pop\" id=\"donate-pop\" role=\"dialog\" aria-label=\"Donate in-game ISK\" hidden>\n"
               "<b>Donate in-game ISK</b>\n<p>Vantrel is free. If it saves you time or makes you ISK, you can give any "
               "amount of <b>in-game ISK</b> (not real money) to</p>\n<div class=\"donate-name\">";
        // The same escaped name goes into the visible text and into the button's data-copy
        // attribute.
        esc(out, name);
        out += "</div>\n<div class=\"donate-acts\"><button class=\"btn sm\" type=\"button\" data-copy=\"";
        esc(out, name);
        out += "\">Copy name</button><button class=\"btn sm primary\" type=\"button\" data-donate>Show in game</button>"
               "</div>\n<p class=\"muted small\">In game: right-click the portrait, Give Money. ISK only: Vantrel never "
               "asks for real money. Thank you!</p>\n</div>";
    }
    out += '\n';
    out += kNotice;
    out += '\n';
    out += kPalette;
    out += "\n<script id=\"shell-data\" type=\"application/json\">{\"actions\":";
    // Browsers don't decode character references inside a script element, so esc() would leave
    // broken JSON here. template_json() writes these two values instead.
    out += app::template_json(c.at("actions"));
    out += ",\"screens\":";
    // The "screens" member is filled from the context entry called "rail".
    out += app::template_json(c.at("rail"));
    out += "}</script>\n<script src=\"/static/shell.js?v=";
    esc(out, version);
    out += "&amp;a=16\"></script>\n</body>\n</html>\n";
    return out;
}

// What both benchmarks share: the loaded templates, one context and the size of the page. Members
// are destroyed in reverse order, so the temporary home goes last, after the templates and the
// context.
struct World {
    test::TempHome home;   // the context reads the characters file and the status cache: never the user's own
    std::shared_ptr<const app::ShellTemplates> templates;
    app::TemplateContext ctx;
    size_t bytes = 0;

    World() {
        // Building the context asks for the player count: no refresh thread in a benchmark.
        app::set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        // Failing to load the templates ends the program with the error text, as there would be
        // nothing to time.
        auto env = app::load_shell_templates();
        if (!env) {
            fmt::print(stderr, "{}\n", env.error().text);
            std::exit(1);
        }
        templates = *env;
        ctx = sample_context();
        // Renders the page once each way from the same context. A failed render and a differing
        // one both end the program, so a ratio is only ever printed for equal outputs.
        auto engine = templates->render("shell.html", ctx);
        const std::string hand = render_by_hand(ctx);
        if (!engine || *engine != hand) {
            // Counts the bytes that match from the start. If one output is the beginning of the
            // other, it stops at the shorter length; if the engine failed, it stays 0.
            size_t at = 0;
            if (engine)
                while (at < hand.size() && at < engine->size() && hand[at] == (*engine)[at]) ++at;
            // Starts up to 40 bytes early to show some context: byte 1000 prints from 960, byte 25
            // from 0. The test is needed because the subtraction is unsigned and would wrap round.
            const size_t from = at > 40 ? at - 40 : 0;
            fmt::print(stderr, "the two renderings differ at byte {}:\nengine: {}\nhand:   {}\n", at,
                       engine ? engine->substr(from, 120) : engine.error().text, hand.substr(from, 120));
            std::exit(1);
        }
        // Both outputs are equal at this point, so one size serves the throughput of both
        // benchmarks.
        bytes = hand.size();
    }
};

// Built on first use. Each benchmark calls it before its loop, so loading and comparing stay out
// of the timings.
World& world() {
    static World w;
    return w;
}

void BM_ShellTemplateRender(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        // The string is created and freed within the iteration, here and in the floor, so both pay
        // for their memory.
        auto html = w.templates->render("shell.html", w.ctx);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}
BENCHMARK(BM_ShellTemplateRender);

void BM_ShellByConcatenation(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        auto html = render_by_hand(w.ctx);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}
BENCHMARK(BM_ShellByConcatenation);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vantrel::test::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Either benchmark may be missing when a filter is given, so the ratio needs both times and a
    // floor above zero. world() then already exists, and reading its size builds nothing new.
    auto s = rep.time.find("BM_ShellTemplateRender"), f = rep.time.find("BM_ShellByConcatenation");
    if (s != rep.time.end() && f != rep.time.end() && f->second > 0)
        fmt::print("shell render: {:.2f}x the floor of plain concatenation ({} bytes a page)\n", s->second / f->second,
                   world().bytes);
    benchmark::Shutdown();
    return 0;
}
