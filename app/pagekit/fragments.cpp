/*
 * Turns lookup tables, scan times and character records into the small pieces pages are built
 * from: display names, JSON for the shell's tabs and pilot groups, option markup, a suggestion
 * script and short texts. The functions keep no state between calls; what they return depends on
 * their arguments alone. Shell data passes through two steps, first into ShellTab or FleetGroup
 * values and then into JSON arrays. List builders keep the order of their input, so a result can
 * be matched to its source by index.
 */
#include "app/pagekit/fragments.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vantrel::app {

namespace json = boost::json;

// An id the table lacks comes back as its decimal digits, so the result still identifies the
// entry: 587 without a name gives "587".
std::string name_or_id(const NameTable& names, int64_t id) {
    if (auto it = names.find(id); it != names.end()) return it->second;
    return fmt::format("{}", id);
}

std::string type_name_or_digits(const NameTable& types, int64_t type_id) { return name_or_id(types, type_id); }

std::string name_or_question_mark(const NameTable& names, int64_t id) {
    if (auto it = names.find(id); it != names.end()) return it->second;
    return "?";
}

namespace {

// One output per id, in order, with repeated ids repeated; an empty list gives an empty result.
template <class F>
std::vector<std::string> each_id(const std::vector<int64_t>& ids, F piece) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.push_back(piece(id));
    return out;
}

}  // namespace

// Escaping happens here, on the name or the digits; pilot_names_list and settings_names_list
// return the name as the table holds it.
std::vector<std::string> escaped_names_list(const NameTable& types, const std::vector<int64_t>& type_ids) {
    return each_id(type_ids, [&](int64_t id) { return html_escape(name_or_id(types, id)); });
}

std::vector<std::string> pilot_names_list(const NameTable& pilots, const std::vector<int64_t>& character_ids) {
    return each_id(character_ids, [&](int64_t id) { return name_or_id(pilots, id); });
}

std::vector<std::string> settings_names_list(const NameTable& names, const std::vector<int64_t>& ids) {
    return each_id(ids, [&](int64_t id) { return name_or_id(names, id); });
}

std::vector<ShellTab> shell_tab_values(const std::vector<TabDef>& tabs, std::optional<std::string_view> current) {
    // The fallback applies just when no tab is given. A key that matches no tab, the empty string
    // included, leaves every tab off unless a tab has that very key.
    const std::string_view chosen = current.value_or("overview");
    std::vector<ShellTab> out;
    out.reserve(tabs.size());
    for (const auto& t : tabs) out.push_back({std::string(t.key), std::string(t.label), t.key == chosen});
    return out;
}

json::array shell_tabs_json(const std::vector<ShellTab>& tabs) {
    json::array out;
    out.reserve(tabs.size());
    for (const auto& t : tabs) out.push_back(json::object{{"id", t.id}, {"label", t.label}, {"on", t.on}});
    return out;
}

json::object fleet_pilot_json(const FleetPilot& p) {
    return json::object{{"id", p.id}, {"login", p.login}, {"main", p.main}, {"name", p.name}, {"role", p.role}};
}

// An account without pilots still yields a group, with an empty array.
std::vector<FleetGroup> shell_fleet_groups(const std::vector<std::pair<std::string, std::vector<FleetPilot>>>& groups) {
    std::vector<FleetGroup> out;
    out.reserve(groups.size());
    for (const auto& [account, pilots] : groups) {
        FleetGroup g{account, {}};
        g.pilots.reserve(pilots.size());
        for (const auto& p : pilots) g.pilots.push_back(fleet_pilot_json(p));
        out.push_back(std::move(g));
    }
    return out;
}

json::array fleet_groups_json(const std::vector<FleetGroup>& groups) {
    json::array out;
    out.reserve(groups.size());
    for (const auto& g : groups) out.push_back(json::object{{"account", g.account}, {"pilots", g.pilots}});
    return out;
}

std::string type_suggest_script(std::string_view input_name, std::string_view list_id) {
    std::string out = "<script>(function(){var box=document.querySelector('input[name=\"";
    out += input_name;
    out += "\"]');var list=document.getElementById('";
    out += list_id;
    // Typing restarts a 300 ms timer, so a burst of keys sends one request. Each input event also
    // aborts the running fetch and raises seq; a reply whose number is no longer the latest is
    // dropped, so slow answers can't overwrite newer ones. Under two trimmed characters the list
    // is emptied and nothing is fetched.
    out +=
        "');if(!box||!list)return;"
        "var timer=0,ctl=null,seq=0;"
        "box.addEventListener('input',function(){clearTimeout(timer);if(ctl){ctl.abort();ctl=null;}"
        "var mine=++seq;if(box.value.trim().length<2){list.replaceChildren();return;}"
        "timer=setTimeout(function(){var c=new AbortController();ctl=c;"
        "fetch('/market/types?q='+encodeURIComponent(box.value),{signal:c.signal})"
        ".then(function(r){return r.json();}).then(function(d){if(mine!==seq)return;var opts=[];"
        "((d&&d.types)||[]).forEach(function(t){var o=document.createElement('option');"
        "o.value=String(t&&t.name!=null?t.name:'');opts.push(o);});"
        "list.replaceChildren.apply(list,opts);}).catch(function(){});},300);});})();</script>";
    return out;
}

std::optional<std::string> scan_age_note(const ScanSource& source, double now) {
    if (!source.finished_at) return std::nullopt;
    double minutes = std::round((now - *source.finished_at) / 60.0);
    if (!(minutes > 0)) minutes = 0;   // a scan "in the future" (clock change) and NaN count as now
    std::string age;
    // Minutes are already rounded here: 29 s gives 0 and "just now", 30 s gives 1, and 3570 s
    // (59.5 min) gives 60 and so "1 h ago". Hours round down, so 119 min is still "1 h ago".
    if (minutes < 1) age = "just now";
    else if (minutes < 60) age = fmt::format("{:.0f} min ago", minutes);
    else age = fmt::format("{:.0f} h ago", std::floor(minutes / 60.0));
    return source.label + " " + age;
}

std::string scan_ages_text(const std::vector<ScanSource>& sources, double now) {
    std::string out;
    for (const auto& s : sources) {
        auto note = scan_age_note(s, now);
        // A source without a finish time adds neither text nor separator; if none has finished,
        // the result is empty.
        if (!note) continue;
        if (!out.empty()) out += " · ";
        out += *note;
    }
    return out;
}

std::vector<std::string> account_or_unassigned(const std::vector<core::Character>& characters) {
    std::vector<std::string> out;
    out.reserve(characters.size());
    for (const auto& c : characters) out.push_back(c.account.empty() ? std::string(kUnassignedAccount) : c.account);
    return out;
}

// Unlike account_or_unassigned, an empty account stays empty here.
std::vector<std::string> account_list(const std::vector<core::Character>& characters) {
    std::vector<std::string> out;
    out.reserve(characters.size());
    for (const auto& c : characters) out.push_back(c.account);
    return out;
}

std::vector<CharacterBrief> character_brief_list(const std::vector<core::Character>& characters) {
    std::vector<CharacterBrief> out;
    out.reserve(characters.size());
    for (const auto& c : characters) out.push_back({c.name, c.account, c.scopes, c.character_id});
    return out;
}

namespace {

bool is_unicode_space(uint32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// The code point and length of the UTF-8 sequence at `i`; a broken sequence is
// one byte that stands for nothing we remove.
std::pair<uint32_t, size_t> decode_at(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // The length check comes before the continuation bytes are read, so a sequence cut off by the
    // end of the text is never read past it. A stray continuation byte has length 0 and ends here
    // too.
    if (len == 0 || i + len > s.size()) return {0xFFFFFFFF, 1};
    if (len == 1) return {b0, 1};
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E3
    // 80 80 starts as 3, becomes 0xC0, then 0x3000, the ideographic space.
    uint32_t cp = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len};
}

}  // namespace

std::string strip_spaces_and_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto [cp, len] = decode_at(text, i);
        // Kept characters are copied as their original bytes, so broken sequences pass through
        // unchanged. Commas go wherever they stand: "1 234,5" becomes "12345".
        if (cp != ',' && !is_unicode_space(cp)) out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// When current equals none of the values, no option is marked selected.
std::string render_choice_options(std::span<const std::pair<std::string_view, std::string_view>> choices,
                                  std::string_view current) {
    std::string html;
    for (const auto& [value, label] : choices)
        html += fmt::format("<option value=\"{}\"{}>{}</option>", value, value == current ? " selected" : "", label);
    return html;
}

}  // namespace vantrel::app
