/*
 * Matches two window layouts key window by key window and puts each difference into words.
 * compare_window_layouts looks every key window up in both layouts and hands those found in both
 * to compare, which settles stacking first and looks at position and size only when stacking
 * agrees. describe_window_move later words such a result, holding each number to the tolerance
 * that compare used.
 */
#include "domain/game_settings/layout_comparison.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

namespace vantrel::domain::game_settings {

namespace {

using Kind = WindowDifference::Kind;

// A NaN is never within the tolerance.
bool beyond(double d) { return !(std::abs(d) <= kLayoutTolerance); }
// Only a number can be said in words.
bool said(double d) { return std::abs(d) > kLayoutTolerance; }

// The sign is dropped because the caller adds a direction word. Rounding comes before formatting,
// as the format alone would take a half to the even number: 20.5 reads "21", not "20".
std::string whole(double d) { return fmt::format("{:.0f}", std::round(std::abs(d))); }

std::string_view placement_text(std::string_view kind) {
    return kind == kStackChat ? "in the chat stack" : "on its own";
}

WindowDifference compare(const WindowPlacement& tmpl, const WindowPlacement& pilot) {
    WindowDifference d;
    const std::string_view t_kind = stack_kind(tmpl), p_kind = stack_kind(pilot);
    // Only going in or out of the chat stack counts. A window on its own on one side and in some
    // other stack on the other goes on to the number test.
    if (t_kind != p_kind && (t_kind == kStackChat || p_kind == kStackChat)) {
        d.kind = Kind::Restacked;
        d.pilot_stack = p_kind;
        d.template_stack = t_kind;
        return d;
    }
    // The floor of 1 keeps a zero reference size from dividing by zero. With reference widths of
    // 2560 on the template and 1920 on the pilot, a pilot left of 300 becomes 400; against a
    // template left of 380, dx is 20 and the window has moved.
    const double sx = tmpl.ref_width / std::max(pilot.ref_width, 1.0);
    const double sy = tmpl.ref_height / std::max(pilot.ref_height, 1.0);
    d.dx = pilot.left * sx - tmpl.left;
    d.dy = pilot.top * sy - tmpl.top;
    d.dw = pilot.width * sx - tmpl.width;
    d.dh = pilot.height * sy - tmpl.height;
    if (beyond(d.dx) || beyond(d.dy) || beyond(d.dw) || beyond(d.dh)) d.kind = Kind::Moved;
    return d;
}

}  // namespace

std::string_view stack_kind(const WindowPlacement& placement) {
    if (!placement.stack) return kStackOwn;
    return *placement.stack == kChatStack ? kStackChat : kStackOther;
}

std::vector<KeyWindowDifference> compare_window_layouts(const WindowLayout& template_layout,
                                                        const WindowLayout& pilot_layout) {
    std::vector<KeyWindowDifference> out;
    for (const KeyWindow& w : kKeyWindows) {
        const auto t = template_layout.find(w.id);
        if (t == template_layout.end()) continue;
        const auto p = pilot_layout.find(w.id);
        if (p == pilot_layout.end()) out.push_back({w, {Kind::NeverOpened}});
        else out.push_back({w, compare(t->second, p->second)});
    }
    return out;
}

std::string describe_window_move(const WindowDifference& d) {
    switch (d.kind) {
        case Kind::Same: return "same";
        case Kind::NeverOpened: return "never opened on this pilot";
        case Kind::Restacked:
            return fmt::format("{} here, {} on the template", placement_text(d.pilot_stack),
                               placement_text(d.template_stack));
        case Kind::Moved: break;
    }
    // Position words share one part, joined by commas, while width and height are parts of their
    // own: dx -12, dy 30, dw 3 and dh 40 read "moved 12 left, 30 down; 40 taller".
    std::vector<std::string> position, parts;
    if (said(d.dx)) position.push_back(whole(d.dx) + (d.dx < 0 ? " left" : " right"));
    if (said(d.dy)) position.push_back(whole(d.dy) + (d.dy < 0 ? " up" : " down"));
    if (!position.empty()) parts.push_back(fmt::format("moved {}", fmt::join(position, ", ")));
    if (said(d.dw)) parts.push_back(whole(d.dw) + (d.dw < 0 ? " narrower" : " wider"));
    if (said(d.dh)) parts.push_back(whole(d.dh) + (d.dh < 0 ? " shorter" : " taller"));
    return fmt::format("{}", fmt::join(parts, "; "));
}

}  // namespace vantrel::domain::game_settings
