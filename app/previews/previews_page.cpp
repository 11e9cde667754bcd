/*
 * Builds the client page as one HTML string from the stored settings and characters, the client
 * windows handed in, and the shared preview flags and taken keys. render_previews_panel_for sorts
 * the clients, joins each to its character, status and flag, and has row_html write a row; form,
 * screen buttons, help and script then go around the table. Nothing is stored here: changes leave
 * through the script's posts. The data-pv attributes tie the markup to the script, so a renamed
 * one has to change in both.
 */
#include "app/previews/previews_page.hpp"

#include "app/pagekit/format.hpp"
#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/wormhole/preview_status.hpp"
#include "core/storage/character_store.hpp"
#include "domain/notices/pilot_row_rules.hpp"
#include "domain/previews/preview_look.hpp"
#include "platform/desktop/game_clients.hpp"
#include "platform/monitor_list.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace vantrel::app {

namespace geo = domain::previews;
using platform::game_clients::GameClient;

namespace {

// send turns a failed request or an error status into {ok: false, message}, so its callers need no
// error branch. The move buttons count only rows with data-pv-name: with A, an unnamed client and
// B, a step down on A goes from index 0 to 1 and puts the row after B. The names are posted joined
// by line feeds, as split_names reads them. Forgetting positions takes a second click within 4
// seconds.
constexpr std::string_view kScript = R"(<script>(() => {
  const root = document.querySelector('.pv-split');
  if (!root) return;
  const say = (m) => { if (window.notice && m) window.notice(m); };
  const send = (path, body) => fetch(path, {
      method: 'POST', credentials: 'same-origin',
      headers: {'Content-Type': 'application/x-www-form-urlencoded'}, body: body})
    .then((r) => r.ok ? r.json() : {ok: false, message: 'Error ' + r.status})
    .catch(() => ({ok: false, message: "Couldn't reach the app."}));
  const form = document.getElementById('pv-form');
  if (form) form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    send('/previews/settings', new URLSearchParams(new FormData(form))).then((a) => say(a.message));
  });
  const opacity = root.querySelector('[data-pv-opacity]'), shown = root.querySelector('[data-pv-opacity-value]');
  if (opacity && shown) opacity.addEventListener('input', () => { shown.textContent = opacity.value + '%'; });
  root.querySelectorAll('[data-pv-show]').forEach((box) => box.addEventListener('change', () => {
    send('/previews/show', new URLSearchParams({key: box.dataset.pvShow, show: box.checked ? '1' : '0'})).then(() => {
      if (box.nextSibling) box.nextSibling.textContent = box.checked ? ' shown' : ' hidden';
    });
  }));
  root.querySelectorAll('[data-pv-move]').forEach((btn) => btn.addEventListener('click', () => {
    const row = btn.closest('tr'), body = row && row.parentElement;
    if (!body) return;
    const named = Array.from(body.querySelectorAll('tr[data-pv-name]'));
    const at = named.indexOf(row), to = at + Number(btn.dataset.pvMove);
    if (at < 0 || to < 0 || to >= named.length) return;
    body.insertBefore(row, Number(btn.dataset.pvMove) < 0 ? named[to] : named[to].nextSibling);
    const names = Array.from(body.querySelectorAll('tr[data-pv-name]')).map((r) => r.dataset.pvName).join('\n');
    send('/previews/order', new URLSearchParams({names: names})).then((a) => { if (!a.ok) say(a.message); });
  }));
  root.querySelectorAll('[data-pv-arrange]').forEach((btn) => btn.addEventListener('click', () => {
    send('/previews/arrange', new URLSearchParams({monitor: btn.dataset.pvArrange})).then((a) => say(a.message));
  }));
  const reset = root.querySelector('[data-pv-reset]');
  if (reset) {
    let armed = null;
    reset.addEventListener('click', () => {
      if (!armed) {
        reset.textContent = 'Click again to forget';
        armed = setTimeout(() => { armed = null; reset.textContent = 'Forget positions'; }, 4000);
        return;
      }
      clearTimeout(armed);
      armed = null;
      reset.textContent = 'Forget positions';
      send('/previews/reset', '').then((a) => say(a.message));
    });
  }
})();</script>)";

constexpr std::string_view kHelpHtml =
    R"(<section><h3>Using them</h3><dl class="kv pv-help"><dt>Click</dt><dd>switch to that client</dd>)"
    R"(<dt>Drag</dt><dd>move it (the whole strip), to any screen; it stays where you leave it</dd>)"
    R"(<dt>Scroll</dt><dd>make them all bigger or smaller</dd>)"
    R"(<dt>Right-click</dt><dd>open the pilot here, hide it, turn the strip, separate or join them</dd>)"
    R"(<dt>▲ ▼</dt><dd>in the list set the order of the strip and of Next / Previous client</dd></dl>)"
    R"(<p class="muted small">The bar shows the pilot, system and ship, and amber when something needs you (queue empty )"
    R"(or paused). Thumbnails and keys only switch windows: nothing is ever sent to the game.</p></section>)";

struct Flags {
    bool in_front = false;
};

std::string checked(bool on) { return on ? " checked" : ""; }
std::string selected(bool on) { return on ? " selected" : ""; }

// A stored value that matches no entry marks none as selected, and the browser then shows the
// first option. Values and labels go in unescaped, so pass literals without markup characters.
std::string options(std::string_view stored, std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
    std::string out;
    for (const auto& [value, label] : list)
        out += fmt::format(R"(<option value="{}"{}>{}</option>)", value, selected(stored == value), label);
    return out;
}

std::string system_cell(const PreviewStatus& status) {
    if (status.system.empty()) return R"(<span class="muted">-</span>)";
    std::string css, shown;
    if (status.security) {
        css = std::string(geo::security_css_class(*status.security));
        shown = domain::security_text(*status.security);
    }
    return fmt::format(R"(<span class="{}">{}</span> {})", css, shown, html_escape(status.system));
}

// Writes nine cells, one for each column of the head in render_previews_panel_for; a change in
// their number must be made there and in kNoClientRow's colspan too. `character` is null for a
// client without a pilot name or with a pilot who isn't stored, and then there is no link or
// account. Move buttons, key field and focus button act by pilot name, so an unnamed client gets
// none.
std::string row_html(const GameClient& client, const core::Character* character, const PreviewStatus& status, bool in_front,
                     bool hidden, std::string_view char_name, const Settings& settings) {
    const bool named = !client.pilot.empty();
    // The process id goes into the call as well, as an unnamed client also needs a key for its
    // preview switch. The browser undoes the escaping when the script reads data-pv-show, so
    // /previews/show gets the plain key, as settings.hidden holds it.
    const std::string key = html_escape(platform::game_clients::preview_key(client.pilot, client.process_id));
    const std::string label = html_escape(platform::game_clients::preview_label(client.pilot));
    const std::string name = html_escape(client.pilot);

    std::string out = fmt::format(R"(<tr data-key="{}")", key);
    if (named) out += fmt::format(R"( data-pv-name="{}")", name);
    // Without the test for an empty char_name, a page opened for no character would mark unnamed
    // clients as current, since two empty strings are equal.
    out += fmt::format(R"( class="{}">)", !char_name.empty() && char_name == client.pilot ? "current" : "");

    out += R"(<td style="white-space: nowrap">)";
    if (named)
        out += R"(<button type="button" class="btn sm" data-pv-move="-1" title="Earlier in the strip">▲</button> )"
               R"(<button type="button" class="btn sm" data-pv-move="1" title="Later in the strip">▼</button>)";
    out += "</td><td>";
    if (character)
        out += fmt::format(R"(<a href="/character/{}">{}</a>{})", character->character_id, label,
                           character->main ? R"( <span class="star">★</span>)" : "");
    else if (named)
        out += label + R"( <span class="muted small">(not in Vantrel)</span>)";
    else
        out += label;
    out += R"(</td><td class="muted">)";
    if (character) out += character->account.empty() ? "Unassigned" : html_escape(character->account);
    out += "</td><td>" + system_cell(status) + "</td><td>";
    out += status.ship.empty() ? "—" : html_escape(status.ship);
    out += "</td><td>";
    if (in_front)
        out += R"(<span class="good">in front</span>)";
    else if (client.minimised)
        out += R"(<span class="muted">minimised</span>)";
    else
        out += "running";
    if (!status.status.empty()) out += fmt::format(R"( · <span class="warnc">{}</span>)", html_escape(status.status));
    // The word must follow the box directly as plain text: on a change the script writes to
    // box.nextSibling, and would hit any element put between them.
    out += fmt::format(R"(</td><td><label class="check"><input type="checkbox" data-pv-show="{}"{}> {}</label></td><td>)",
                       key, checked(!hidden), hidden ? "hidden" : "shown");
    if (named) {
        auto k = settings.keys.find(client.pilot);
        // The table stands outside the form, so the form attribute ties this field to it and Save
        // sends it along. The field's name carries the pilot: "key:Abc" for a pilot Abc. Pilots
        // with no running client have no field in the post.
        out += fmt::format(
            R"( <input form="pv-form" name="key:{}" value="{}" placeholder="e.g. Ctrl+Alt+1" style="width: 120px; height: 22px">)",
            name, k == settings.keys.end() ? "" : html_escape(k->second));
    }
    out += R"(</td><td class="acts"><span class="a">)";
    if (named)
        out += fmt::format(R"(<button type="button" class="btn sm primary" data-focus="{}">Bring to front</button>)", name);
    out += "</span></td></tr>";
    return out;
}

std::string summary_html(size_t clients, const Settings& s) {
    std::string out;
    // The id goes back to 0 when the previews thread ends, so this text can also show in the
    // desktop program, for instance after the display couldn't be opened.
    if (previews_thread_id() == 0)
        out = std::string(kThumbnailsDesktopOnlyHtml);
    else if (!s.enabled)
        out = std::string(kPreviewsOffHtml);
    else
        out = fmt::format("{} client{} running · {}, {}", clients, clients == 1 ? "" : "s",
                          s.layout == "strip" ? "one strip" : "separate thumbnails",
                          s.only_with_eve ? "shown while EVE or Vantrel is in front" : "always on top");
    // Taken keys are added after whichever text was chosen above. value_or returns the list by
    // value, so it lives as long as the loop; with nothing published it is empty.
    for (const auto& taken : preview_taken_hotkeys().get().value_or(std::vector<std::string>{}))
        out += fmt::format(R"( · <span class="bad">{} is taken by another program</span>)", html_escape(taken));
    return out;
}

// A stored colour that matches no name leaves every radio unticked, and the browser then sends no
// active_colour field at all.
std::string swatches_html(const Settings& s) {
    std::string out;
    for (const auto& c : geo::kPreviewColours)
        out += fmt::format(
            R"(<label class="swatch" title="{0}"><input type="radio" name="active_colour" value="{0}"{1}><span style="background: {2}"></span></label>)",
            c.name, checked(c.name == s.active_colour), c.hex);
    return out;
}

// The size is the difference of the edges, so it holds wherever the screen lies: left 1920 and
// right 4480 give 2560. The button's number is posted as `monitor` and ends up in
// line_up_previews.
std::string screen_buttons_html() {
    std::string out;
    for (const auto& m : platform::list_monitors())
        out += fmt::format(
            R"(<button type="button" class="btn sm" data-pv-arrange="{0}" style="margin: 0 4px 4px 0">Line up on screen {0} ({1}×{2}{3})</button>)",
            m.number, m.area.right - m.area.left, m.area.bottom - m.area.top, m.primary ? ", main" : "");
    return out;
}

// The arguments fill the braces by position, so a new field needs its argument at the same place
// in the list; opacity is passed twice, for the slider and the text beside it. A browser sends
// nothing for an unticked box, so "off" arrives as a missing name. The script and the key fields
// in the rows both find this form by its id.
std::string form_html(const Settings& s) {
    return fmt::format(
        R"(<form id="pv-form" class="pv-form" method="post" action="/previews/settings">)"
        R"(<section><h3>Thumbnails</h3>)"
        R"(<label class="check"><input type="checkbox" name="enabled"{}> Show client previews</label>)"
        R"(<label>Layout <select name="layout">{}</select></label>)"
        R"(<label>Strip goes <select name="strip_dir">{}</select></label>)"
        R"(<label>The client you're in <select name="active_client">{}</select></label>)"
        R"(<div class="pv-field"><span>Current client colour</span><div class="swatches">{}</div></div>)"
        R"(<label class="check" title="Off: they stay on top of every window, all the time"><input type="checkbox" name="only_with_eve"{}> Hide them while another program is in front</label>)"
        R"(<label class="check" title="Open in game and Set destination also switch to that pilot's client"><input type="checkbox" name="focus_on_open"{}> Open in game switches to that client</label>)"
        R"(<label>Width <input type="number" name="width" min="160" max="640" step="10" value="{}"> px <span class="muted small">(or scroll on a thumbnail)</span></label>)"
        R"(<label>Lookout row <input type="number" name="lookout_pct" min="25" max="75" step="5" value="{}"> % of that</label>)"
        R"(<p class="muted small">Gank watch lookouts sit smaller, under the others, and flash red on an alarm.</p>)"
        R"(<label title="Lower = see what's behind them">Opacity <input type="range" name="opacity" min="20" max="100" step="5" value="{}" data-pv-opacity> <span data-pv-opacity-value>{}%</span></label>)"
        R"(</section><section><h3>Switch hotkeys <span class="muted small">work in game too</span></h3>)"
        R"(<label>Next client <input type="text" name="next_key" value="{}" placeholder="none" style="width: 110px"></label>)"
        R"(<label>Previous client <input type="text" name="prev_key" value="{}" placeholder="none" style="width: 110px"></label>)"
        R"(<p class="muted small">Ctrl / Alt / Shift with F1–F24, a letter or a digit. Per-pilot keys are in the list. Leave empty for none.</p>)"
        R"(<div class="btn-row"><button type="submit" class="btn primary">Save</button></div></section></form>)",
        checked(s.enabled),
        options(s.layout, {{"strip", "One strip, moved as a whole"}, {"free", "Separate, each one anywhere"}}),
        options(s.strip_dir, {{"down", "down (a column)"}, {"right", "across (a row)"}}),
        options(s.active_client,
                {{"stay", "stays in its place"}, {"last", "moves to the end of the strip"}, {"hide", "is hidden"}}),
        swatches_html(s), checked(s.only_with_eve), checked(s.focus_on_open), s.width, s.lookout_pct, s.opacity,
        s.opacity, html_escape(s.next_key), html_escape(s.prev_key));
}

}  // namespace

std::string render_previews_panel(std::string_view char_name) {
    return render_previews_panel_for(char_name, platform::game_clients::list_top_level_windows(), character_preview_status);
}

std::string render_previews_panel_for(std::string_view char_name, std::vector<GameClient> clients,
                                      const std::function<PreviewStatus(std::string_view pilot)>& status_of) {
    const Settings settings = load_preview_settings();
    std::vector<core::Character> characters;
    // When the characters can't be read the page is still made: named clients show as not in
    // Vantrel, and the "Not logged in" line is left out.
    if (auto store = core::load_characters()) characters = core::list_characters(*store);
    std::vector<std::string> names;
    for (const auto& c : characters) names.push_back(c.name);

    const geo::StripIndex index = geo::strip_index_map(geo::strip_order(settings.order, names));
    // Clients with equal sort keys keep the order of the window list. `clients` is this function's
    // own copy, so the caller's list isn't touched.
    std::ranges::stable_sort(clients, [&](const GameClient& a, const GameClient& b) {
        return geo::client_sort_key(a.pilot, a.process_id, index) < geo::client_sort_key(b.pilot, b.process_id, index);
    });

    std::unordered_map<std::string, bool> in_front;
    // Flags are matched by preview key, not pilot name, so unnamed clients are covered too. With
    // nothing published the map is empty and no row says "in front".
    for (const auto& f : preview_flags().get().value_or(std::vector<PreviewFlag>{})) in_front.emplace(f.key, f.in_front);

    std::unordered_map<std::string_view, const core::Character*> by_name;
    // The map holds views of the names and pointers into `characters`, so that vector must not be
    // changed or sorted from here on.
    for (const auto& c : characters) by_name.emplace(c.name, &c);

    std::string rows;
    for (const GameClient& client : clients) {
        const std::string key = platform::game_clients::preview_key(client.pilot, client.process_id);
        const core::Character* character = nullptr;
        if (!client.pilot.empty())
            if (auto it = by_name.find(client.pilot); it != by_name.end()) character = it->second;
        auto flag = in_front.find(key);
        const bool hidden = std::ranges::find(settings.hidden, key) != settings.hidden.end();
        const PreviewStatus status = client.pilot.empty() ? PreviewStatus{} : status_of(client.pilot);
        rows += row_html(client, character, status, flag != in_front.end() && flag->second, hidden, char_name, settings);
    }
    if (clients.empty()) rows = std::string(kNoClientRow);

    std::string absent;
    for (const auto& c : characters) {
        // Names are compared exactly. With A, B and C stored and only B running, `absent` becomes
        // the links of A and C; the separator is left out while the string is still empty.
        if (std::ranges::any_of(clients, [&](const GameClient& g) { return g.pilot == c.name; })) continue;
        absent += fmt::format(R"({}<a href="/character/{}">{}</a>)", absent.empty() ? "" : ", ", c.character_id,
                              html_escape(c.name));
    }
    // The ~ delimiter is needed: the style's closing bracket is followed by a quote, which would
    // end a plain raw string there.
    const std::string not_logged_in =
        absent.empty() ? std::string()
                       : fmt::format(R"~(<p class="summary" style="border-top: 1px solid var(--line-soft)">Not logged in: {}</p>)~", absent);

    // Rows, form, help and script go in as arguments, so their braces aren't read as format
    // fields; a literal brace in this text would have to be doubled. The script comes last because
    // it looks up .pv-split and its parts as soon as it runs.
    return fmt::format(
        R"(<div class="pv-split"><section class="market-list panel"><p class="summary">{}</p><div class="scroll"><table>)"
        R"(<thead><tr><th title="Order of the strip and of Next / Previous client">Order</th><th>Pilot</th><th>Account</th>)"
        R"(<th>System</th><th>Ship</th><th>Client</th><th title="Thumbnail on or off">Preview</th>)"
        R"(<th title="Brings this client to the front from anywhere">Hotkey</th><th></th></tr></thead><tbody>{}</tbody></table></div>{}</section>)"
        R"(<aside class="inspector">{}<section><h3>Screens</h3><div>{}</div><button type="button" class="btn sm" data-pv-reset>Forget positions</button></section>{}</aside></div>{})",
        summary_html(clients.size(), settings), rows, not_logged_in, form_html(settings), screen_buttons_html(), kHelpHtml,
        kScript);
}

}  // namespace vantrel::app
