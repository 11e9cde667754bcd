/*
 * Walks each client that has a pilot name through a fixed chain of steps, adding to one report
 * string; a step that fails adds its line and ends that client, so later steps can rely on the
 * earlier ones. The saved window and the live client size settle one box and one list geometry,
 * which all frames of that client share. Each frame is captured afresh, cropped to the box, cut
 * again at the divider and searched for rows. The export of kept pictures is a separate path that
 * shares only write_plain_picture with the check.
 */
#include "app/bin/local_commands.hpp"

#include "app/game_settings/settings_files.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/local_location.hpp"
#include "app/localwatch/picture_files.hpp"
#include "app/ocr/ocr.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"
#include "domain/localwatch/local_box.hpp"
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/local_tally.hpp"
#include "domain/localwatch/pictures.hpp"
#include "domain/localwatch/pixel_terms.hpp"
#include "platform/private_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app::cli {

namespace {

namespace fs = std::filesystem;
namespace lw = domain::localwatch;
using domain::game_settings::SavedLocalState;
using domain::game_settings::SavedLocalWindow;

constexpr uint32_t kMinClientSide = 200;

// "{s} s ago" in whole seconds; empty when the time can't be read or lies ahead.
std::string settings_age(const fs::path& file, double now) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return {};
    // The fraction of a second is kept so that a file written within the current second compares
    // rightly with now; an age of 2.9 s prints as "2 s ago".
    const double written = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    if (written > now) return {};
    return fmt::format("{} s ago", static_cast<int64_t>(std::floor(now - written)));
}

// The saved numbers are whole; a hand-edited fraction shows rounded.
std::string whole(double v) { return fmt::format("{:.0f}", std::round(v) + 0.0); }

std::string settings_line(std::string_view age, const SavedLocalWindow& s) {
    return fmt::format("  settings saved {}: Local {},{} {}x{} of {}x{}, list {}{}\n", age, whole(s.left),
                       whole(s.top), whole(s.width), whole(s.height), whole(s.area_width), whole(s.area_height),
                       whole(s.list_width), s.state == SavedLocalState::minimized ? ", MINIMIZED" : "");
}

std::string standings_text(std::span<const lw::LocalRow> rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        fmt::format_to(std::back_inserter(out), "{}\"{}\"", i ? ", " : "", lw::mark_name(rows[i].mark));
    return out + "]";
}

std::string heights_text(std::span<const lw::LocalRow> rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        fmt::format_to(std::back_inserter(out), "{}{}", i ? ", " : "", rows[i].bottom - rows[i].top);
    return out + "]";
}

// Gives a view without a copy, so the vector must outlive its use.
std::string_view bytes_of(const std::vector<uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// Frame 0's pictures, for the player to look at; nothing here may stop the check.
void write_debug_pictures(const fs::path& folder, int64_t id, const Picture& client, const Picture& box) {
    if (!platform::create_private_folders(folder)) return;
    const auto frame = lw::bmp_encode_24(client.pixels, client.width, client.height);
    // The id in the name keeps the pictures of several clients apart. An encoding that comes back
    // empty writes no file.
    if (!frame.empty()) (void)write_plain_picture(folder, fmt::format("{}-frame.bmp", id), bytes_of(frame));
    const auto local = lw::bmp_encode_24(box.pixels, box.width, box.height);
    if (!local.empty()) (void)write_plain_picture(folder, fmt::format("{}-local.bmp", id), bytes_of(local));
}

// The box's pictures from frame k: the divider, the rows and their verdict, and
// for frame 0 the scrollbar and the names.
struct FrameLook {
    // The references point at check_client's arguments and locals, so a FrameLook must not outlive
    // that call.
    const WindowCheckDesk& desk;
    const GameClient& client;
    const lw::LocalBox& box;
    const lw::ListGeometry& geometry;
    uint32_t chat_pane;
    bool list_only;
};

// Finds the divider, cuts out the list to its right and reads the rows there. A frame without a
// divider gets its own line and the caller still goes on to the next frame.
void look_at_frame(const FrameLook& f, uint32_t k, const Picture& local, std::string& report) {
    const uint32_t header = f.geometry.rows_top;
    const double sx = f.box.scale;
    uint32_t column = 0;
    if (f.list_only) {
        // In a narrow window the column is used as returned; the line test of the other branch
        // isn't made.
        column = lw::find_vertical_divider(local, header, sx);
    } else {
        const auto found = lw::find_divider_line(local, header, f.chat_pane);
        // A column that was found must also pass the line test. The empty case is asked first
        // because *found may only be read when there is one.
        if (!found || !lw::divider_line_test(local, header, *found)) {
            report += fmt::format("  frame {}: no chat/member-list divider line\n", k);
            return;
        }
        column = *found;
    }
    // The crop starts at the divider, so positions in `list` count from that column and not from
    // the box's edge. The width test keeps the unsigned subtraction from wrapping: a 300 px box
    // with its divider at 220 leaves 80, with one at 310 it leaves 0.
    const Picture list = lw::capture_crop(local, column, 0, local.width > column ? local.width - column : 0, local.height);
    const auto rows = lw::find_local_rows(list, f.geometry);
    std::string verdict = "READ";
    if (rows.empty()) verdict = "no rows";
    else if (!lw::local_rows_fit_scale(rows, sx))
        verdict = fmt::format("rows don't look like a member list (heights {})", heights_text(rows));
    // The marks are printed whatever the verdict, so rows refused by the scale test can still be
    // seen; no rows print as [].
    report += fmt::format("  frame {}: divider {}, {} {}\n", k, column, verdict, standings_text(rows));
    // Later frames repeat only the divider and row steps; the scrollbar and the name reading are
    // done once for each client.
    if (k != 0) return;

    const bool scrollbar = lw::has_scrollbar(local, header, sx);
    report += fmt::format("  {} rows, longer than the window: scrollbar {}, full {}\n", rows.size(), scrollbar,
                          lw::last_row_cut(rows, f.box));
    // The time taken covers reading the names and finding the pilot's row, not the search for
    // rows.
    const auto start = f.desk.mono_now();
    // The names start 19 units in, where the mark area ends.
    const uint32_t inset = list.width == 0 ? 0 : std::min(f.geometry.mark_right, list.width - 1);
    // The inset is held to the last column of the list: a mark_right of 19 in a list 10 px wide
    // gives 9. A list of no width gives 0, where width - 1 would wrap round.
    const auto names = local_ocr_read(list.pixels, list.width, list.height, inset, rows);
    const auto read = std::ranges::count_if(names, [](const std::string& n) { return !n.empty(); });
    const auto own = lw::find_name_row(names, f.client.pilot);
    const int64_t ms = elapsed_ms(start, f.desk.mono_now());
    report += fmt::format("  names read: {} of {}, your own row: {}, {} ms\n", read, rows.size(), optional_text(own),
                          ms);
}

// Each step feeds the next: the name gives the id, the id the settings file, the saved window and
// live size the box, the box the geometry. A failed step returns from here only, so the caller
// still checks the other clients.
void check_client(const WindowCheckDesk& desk, const PilotMap& pilots, const GameClient& client, uint32_t frames,
                  const std::optional<fs::path>& folder, std::string& report) {
    report += console_text(client.pilot) + "\n";
    // The map is searched with the name as the client gave it, not with the console_text form
    // printed above.
    const auto pilot = pilots.find(client.pilot);
    if (pilot == pilots.end()) {
        report += "  not one of your characters in Vantrel\n";
        return;
    }
    const int64_t id = pilot->second;
    // Asked before the size and capture steps, so a minimized client gets this line and not one of
    // theirs.
    if (client.minimised) {
        report += "  client minimized\n";
        return;
    }
    const auto file = char_settings_path(id);
    if (!file) {
        report += fmt::format("  no core_char_{}.dat\n", id);
        return;
    }
    const std::string age = settings_age(*file, desk.wall_now());
    const SavedLocalWindow saved = read_saved_local(*file);
    // Only a place that was not saved ends the check. A Local window saved as minimized goes on
    // and is marked in the settings line.
    if (saved.state == SavedLocalState::not_saved) {
        report += fmt::format("  Local's position isn't in the settings (saved {})\n", age);
        return;
    }
    const auto size = desk.client_size(client.window);
    // Both sides must reach the minimum: 200x200 passes, 1920x199 does not.
    if (!size || size->width < kMinClientSide || size->height < kMinClientSide) {
        report += "  client too small\n";
        return;
    }

    // The live size is used here, which can differ from the area size kept in the settings; the
    // two lines printed below show both.
    const lw::LocalBox box = lw::place_local_box(saved, size->width, size->height);
    // Both values count from the client's left edge, so the difference is the list's place inside
    // the crop: a list at 500 in a box at 100 gives 400.
    const uint32_t chat_pane = box.list_left - box.left;
    const bool list_only = lw::chat_is_narrow(chat_pane, box.scale);
    report += settings_line(age, saved);
    report += fmt::format("  client {}x{}, box {}x{} at {},{} scale {:.2f}, chat pane {} px{}\n", size->width,
                          size->height, box.width, box.height, box.left, box.top, box.scale, chat_pane,
                          list_only ? " (list only)" : "");

    const lw::ListGeometry geometry = lw::list_geometry_at_scale(box.scale);
    const FrameLook look{desk, client, box, geometry, chat_pane, list_only};
    for (uint32_t k = 0; k < frames; ++k) {
        // The gap lies only between frames: 5 frames wait 4 times 250 ms, one second in all.
        if (k > 0) desk.sleep(kLocalCheckFrameGap);
        const auto whole_area = desk.window_copy(client.window);
        // A failed capture ends this client's frames, but the lines of the earlier ones stay in
        // the report.
        if (!whole_area) {
            report += "  couldn't capture the window\n";
            return;
        }
        const Picture local = lw::capture_crop(*whole_area, box.left, box.top, box.width, box.height);
        // Written before the frame is looked at, so the pictures are there even when no divider is
        // found in them.
        if (k == 0 && folder) write_debug_pictures(*folder, id, *whole_area, local);
        look_at_frame(look, k, local, report);
    }
}

}  // namespace

std::string local_check_report(const WindowCheckDesk& desk, const PilotMap& pilots, uint32_t frames,
                               const std::optional<fs::path>& folder) {
    // DPI awareness has no X11 form: sizes, saved places and pictures are physical pixels already.
    const auto clients = desk.list_clients();
    if (clients.empty()) return std::string(kNoClientRunningText);
    std::string report;
    // A client without a pilot name is skipped without a line, so the report is empty when none
    // has one. A frame count of 0 is raised to 1.
    for (const GameClient& client : clients)
        if (!client.pilot.empty()) check_client(desk, pilots, client, std::max<uint32_t>(frames, 1), folder, report);
    return report;
}

Status write_plain_picture(const fs::path& folder, std::string_view name, std::string_view bytes) {
    const fs::path target = folder / std::string(name);
    const fs::path temp = core::atomic_temp_path(target);
    // The temporary name is this thread's own: whatever stands there is a
    // leftover, and unlinking a link removes the link, not what it points at.
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if something stands at the name again after the unlink. Errors
    // name the target, not the temporary file.
    const int fd = platform::open_private_file(temp, O_WRONLY | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(core::errno_error(errno, target.string()));
    // Holds the errno of the first failure, since the close and unlink below may change errno
    // itself.
    int err = 0;
    while (!bytes.empty()) {
        // write may take only part of the bytes: if 60 of 100 go out, the next round sends the
        // other 40. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // The file is closed on both paths. A failed close counts too, because a delayed write error
    // may show only here, but it doesn't replace an earlier one.
    if (::close(fd) != 0 && err == 0) err = errno;
    // The rename waits for a full write and a clean close, so the target name never gets a
    // half-written picture. Any failure up to and including the rename falls through to the
    // unlink, which removes the temporary file.
    if (err == 0) {
        // rename replaces a link at the target name instead of writing through it.
        auto renamed = core::rename_with_retry(temp, target);
        if (renamed) return ok();
        err = renamed.error().code;
    }
    ::unlink(temp.c_str());
    return std::unexpected(core::errno_error(err, target.string()));
}

Result<size_t> local_pictures(const fs::path& folder) {
    if (auto made = platform::create_private_folders(folder); !made)
        return fail_os(fmt::format("{}: {}", folder.string(), made.error().text), made.error().code);
    size_t written = 0;
    for (const fs::path& pic : list_picture_files(local_watch_dir(), "pic")) {
        auto plain = core::read_sealed_file_strict(pic);
        if (!plain) return fail_os(fmt::format("{}: {}", pic.string(), plain.error().text), plain.error().code);
        // Only the file name is kept, with its extension changed: a.pic becomes a.bmp directly in
        // `folder`.
        fs::path name = pic.filename();
        name.replace_extension("bmp");
        TRY_VOID(write_plain_picture(folder, name.string(), *plain));
        ++written;
    }
    return written;
}

int run_local_check(Args args, Streams io) {
    std::optional<fs::path> folder;
    if (!args.empty()) folder = args[0];
    io.out << local_check_report(real_window_check_desk(), stored_pilot_map(), kLocalCheckFrames, folder);
    // The exit code is the same whatever the report says; a failed step shows only in the text.
    return kExitOk;
}

int run_local_pictures(Args args, Streams io) {
    if (args.empty()) return print_usage(io, kLocalPicturesUsage, kExitOk);
    auto written = local_pictures(args[0]);
    if (!written) return print_error(io, written.error().text);
    io.out << fmt::format("{} pictures written to {} (not encrypted there)\n", *written, args[0]);
    return kExitOk;
}

}  // namespace vantrel::app::cli
