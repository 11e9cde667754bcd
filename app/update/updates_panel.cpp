/*
 * Puts together the Updates panel as one HTML string. render_updates_panel reads the address, the
 * last check, the on/off setting and the pending release once at the start, then joins the
 * fragments its helpers return. Text such as a release's version and notes, a check's error or the
 * caller's note is escaped where it enters a fragment, so finished fragments are joined without a
 * second escaping. With a release pending, the draw also reads a file from that release's folder.
 */
#include "app/update/updates_panel.hpp"

#include "app/pagekit/format.hpp"
#include "app/update/update_check.hpp"
#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"

#include <fmt/format.h>

namespace vantrel::app {

namespace {

// The order of the tests is the precedence: a missing address hides an earlier check's result, and
// a found release wins over an error. The on/off setting matters only while there is no check to
// report.
std::string status_text(bool has_address, const std::optional<UpdateCheckState>& last, bool checks_on) {
    if (!has_address) return std::string(kNoUpdateAddressText);
    if (!last) return std::string(checks_on ? kNotCheckedText : kChecksOffText);
    if (last->release)
        return fmt::format("<b class=\"good\">Version {} is available.</b> You have {}.",
                           html_escape(last->release->version), core::kVersion);
    if (last->error)
        return fmt::format("<span class=\"warnc\">The last check failed: {}</span>", html_escape(*last->error));
    return fmt::format("You have the newest version ({}).", core::kVersion);
}

std::string check_time(const std::optional<UpdateCheckState>& last) {
    if (!last) return {};
    const std::string t = format_utc_datetime(last->checked_at);
    return fmt::format(" <span class=\"muted small\">Checked <span data-ago=\"{}\">{}</span>.</span>", t, t);
}

// The script in the release zip leaves failed.txt when its work didn't go through.
std::string failure_note(const Release& r) {
    auto text = core::read_whole_file(update_folder(r.version) / "failed.txt");
    // Bytes that aren't UTF-8 drop the note whole, because the text would go into the page.
    if (!text || !is_valid_utf8(*text)) return {};
    // A view into `text`, which has to stay alive until the paragraph is formatted.
    const std::string_view trimmed = trim_white_space(*text);
    if (trimmed.empty()) return {};
    return fmt::format("<p class=\"warnc\">Installing {} didn't work: {}</p>", html_escape(r.version),
                       html_escape(trimmed));
}

std::string release_block(const Release& r) {
    // Trimming only decides whether there are notes; the untrimmed text is shown, so indentation
    // inside the <pre> survives.
    const std::string_view notes = trim_white_space(r.notes).empty() ? std::string_view("(no notes)") : r.notes;
    return fmt::format(
        "{}<h3>What's new in {}</h3><pre class=\"report\">{}</pre>\n"
        "                <form method=\"post\" action=\"/update/install\"><button class=\"btn sm primary\">Install {} "
        "now</button></form>\n"
        "                <p class=\"muted small\">The download is checked against the release's SHA-256 before "
        "anything runs. Your logins and settings stay as they are.</p>",
        failure_note(r), html_escape(r.version), html_escape(notes), html_escape(r.version));
}

// The hidden `on` value is the state asked for, not the present one: with checks on, the form
// posts 0.
std::string buttons(bool checks_on) {
    return fmt::format(
        "<form method=\"post\" action=\"/update/check\" class=\"inline\"><button class=\"btn sm\">Check "
        "now</button></form>\n"
        "            <form method=\"post\" action=\"/update/checking\" class=\"inline\"><input type=\"hidden\" "
        "name=\"on\" value=\"{}\"><button class=\"btn sm\">{}</button></form>",
        checks_on ? "0" : "1", checks_on ? "Turn checks off" : "Turn checks on");
}

}  // namespace

std::string render_updates_panel(std::string_view note) {
    const bool has_address = update_address().has_value();
    const auto last = last_update_check();
    const bool checks_on = update_checks_on();
    const auto release = pending_release();

    std::string out = fmt::format(
        "<section class=\"panel\"><header><h2>Updates</h2><span class=\"sub\">Vantrel {}</span></header>"
        "<div class=\"scroll body\">\n        ",
        core::kVersion);
    if (!note.empty()) out += fmt::format("<p>{}</p>", html_escape(note));
    out += fmt::format("<p>{}{}</p>", status_text(has_address, last, checks_on), check_time(last));
    // Drawn from pending_release alone, whatever the status line above took from the last check.
    if (release) out += release_block(*release);
    // Without an address neither button is offered and the paragraph stays empty.
    out += fmt::format("<p>{}</p>", has_address ? buttons(checks_on) : std::string());
    out +=
        "\n        <p class=\"muted small\">A check reads one small file from the release page once a day. Nothing "
        "about you or your characters is sent.</p>\n        </div></section>";
    return out;
}

}  // namespace vantrel::app
