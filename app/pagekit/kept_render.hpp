// Renders kept between requests while everything they rest on stays the same,
// so that a repeated request gets the very bytes a new render would give
// without rendering again. A screen opts in with the stamp of its inputs
// (keep_renders_of); while it renders it says until when its clock-dependent
// texts hold and when it rests on something its stamp does not cover. The page
// loader renders every request through render_or_keep; the snapshot store and
// its keep rule are untouched by this.
#pragma once
#include "app/pagekit/screens.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// The stamp of everything a screen's render rests on besides the request itself
// and the replies and books its tracker notes (those hold until their expiry):
// equal stamps promise equal renders. None: nothing is kept now.
using RenderStamp = std::function<std::optional<std::string>(const ScreenRequest&)>;

// Opts a screen key in (a null stamp opts it out again).
void keep_renders_of(std::string screen, RenderStamp stamp);

// Called by a render: what it shows holds only while `holds` answers true (a
// text that counts minutes, a book that turns stale on a clock of its own). No
// effect outside render_or_keep.
void render_holds_while(std::function<bool()> holds);
// Called by a render: it rests on something its stamp does not cover.
void render_not_kept();

// What render_or_keep answers: the render's record (its html moved out) and the
// page itself, shared with the kept render when it came from one, so that an
// answer never copies it.
struct SharedRender {
    TrackedRender tracked;                     // html empty
    std::shared_ptr<const std::string> html;   // never null
    bool kept = false;                         // answered from a kept render, nothing rendered
    bool keep_marked = false;                  // kept: the page carries the snapshot keep marker
};

// The tracked render of a request: the kept one when the screen opted in, its
// stamp is the one the kept render was made under and everything it held on
// still holds; else render(), kept for next time when its stamp stood still
// through it and it rested only on fresh, held data (no failed or stale reply,
// nothing still loading). `key` names the request (the snapshot key); none,
// or a request that is not `keepable` (a refresh, a note shown once), always
// renders and keeps nothing.
SharedRender render_or_keep(std::optional<std::string_view> key, bool keepable, const ScreenRequest& request,
                            const std::function<TrackedRender()>& render);

// For tests: forgets every kept render.
void forget_kept_renders();

}  // namespace vantrel::app
