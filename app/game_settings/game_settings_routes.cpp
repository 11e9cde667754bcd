/*
 * Registers the screens, the posts and the job's work, and turns form values into numbers for
 * them. Posts that carry values go through post_form_route, which reads the form first and then
 * hands its pairs to the blocking work; apply and update ignore their request and start at once.
 */
#include "app/game_settings/game_settings_routes.hpp"

#include "app/game_settings/layouts_page.hpp"
#include "app/game_settings/overview_install.hpp"
#include "app/game_settings/overview_page.hpp"
#include "app/game_settings/window_layouts.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/jobs.hpp"
#include "base/utf8.hpp"
#include "platform/toast.hpp"

#include <algorithm>

namespace vantrel::app {

namespace {

// Text that isn't a whole number gives nullopt instead of 0, so the callers can pass over it or
// choose their own default.
std::optional<int64_t> whole_number_of(std::string_view value) {
    auto n = parse_form_int(trim_white_space(value));
    if (!n) return std::nullopt;
    return *n;
}

ActionOutcome run_outcome(const OverviewRunResult& run) { return {run.ok, run.message}; }

// A route whose form the handler reads before its work runs on the blocking pool.
template <class Work>
void post_form_route(Router& router, std::string path, std::string target, std::string_view fallback, Work work) {
    // The handler owns the target text, but fallback stays a view and the route outlives this
    // call, so pass a literal or a constant.
    router.post(path, [target = std::move(target), fallback, work](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        // A form that can't be read answers with its own error reply, and the work never starts.
        if (!pairs) return std::move(pairs.error());
        // The work owns the pairs, because it mustn't lean on this handler's locals while it runs
        // on the pool.
        return save_then_redirect(target, [work, pairs = std::move(*pairs)] { return work(pairs); }, fallback);
    });
}

}  // namespace

// For id=x followed by id=7 this gives 7, while first_pair_number gives 0 for the same form, since
// it stops at the first id.
int64_t first_whole_number(const FormPairs& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name)
            if (auto id = whole_number_of(v)) return *id;
    return 0;
}

// Values that don't parse are left out without an error, and duplicates stay in.
std::vector<int64_t> whole_numbers(const FormPairs& pairs, std::string_view name) {
    std::vector<int64_t> ids;
    for (const auto& [n, v] : pairs)
        if (n == name)
            if (auto id = whole_number_of(v)) ids.push_back(*id);
    return ids;
}

int64_t first_pair_number(const FormPairs& pairs, std::string_view name) {
    const auto it = std::ranges::find(pairs, name, &FormPairs::value_type::first);
    return it == pairs.end() ? 0 : whole_number_of(it->second).value_or(0);
}

void add_game_settings_routes(Router& router, ScreenTable& screens) {
    screens.add("overview", [](const ScreenRequest&) { return render_eve_settings_panel(); });
    screens.add("layouts", [](const ScreenRequest&) { return render_window_layouts(); });
    set_job_work("overview-check", [] { overview_auto_apply(platform::show_toast); });

    // A template change that fails as a task shows no note at all.
    post_form_route(router, "/layouts/template", "/layouts", "",
                    [](const FormPairs& p) { return set_layout_template(first_whole_number(p, "id")); });
    post_form_route(router, "/layouts/copy", "/layouts", kCopyFailedNote,
                    [](const FormPairs& p) { return copy_layout_to_pilots(whole_numbers(p, "to")); });
    post_form_route(router, "/layouts/restore", "/layouts", kRestoreFailedNote,
                    [](const FormPairs& p) { return restore_layout(first_whole_number(p, "id")); });
    post_form_route(router, "/overview/auto", "/overview", kSaveFailedText, [](const FormPairs& p) {
        // One pair on=1 anywhere in the form turns it on; a form without such a pair, even an
        // empty one, turns it off.
        const bool on = std::ranges::any_of(p, [](const auto& pair) { return pair.first == "on" && pair.second == "1"; });
        return overview_auto_set(on);
    });
    post_form_route(router, "/overview/restore", "/overview", kRestoreFailedNote,
                    [](const FormPairs& p) { return restore_overview_backup(first_pair_number(p, "id")); });

    router.post("/overview/apply", [](Request, const ServerState&) -> Reply {
        return save_then_redirect("/overview", [] { return run_outcome(apply_overview()); }, kOverviewFailedNote);
    });
    router.post("/overview/update", [](Request, const ServerState&) -> Reply {
        return save_then_redirect("/overview", [] { return run_outcome(add_new_overview_groups()); }, kOverviewFailedNote);
    });
}

}  // namespace vantrel::app
