/*
 * Turns each posted form into a typed struct, or answers with the form reader's own reply when
 * that fails. Most handlers then move the form into a closure and give it to to_map, which runs it
 * and redirects with the resulting note. The closures own their data because they run on another
 * task than the handler. The scanner switch skips that path: it writes its setting directly and
 * builds the redirect itself.
 */
#include "app/wormhole/wormhole_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/wormhole/chain_page.hpp"
#include "app/wormhole/chain_import.hpp"
#include "app/wormhole/dscan_store.hpp"
#include "app/wormhole/link_edits.hpp"
#include "app/wormhole/signature_paste.hpp"
#include "app/wormhole/signatures_store.hpp"
#include "platform/toast.hpp"

#include <functional>
#include <string>
#include <utility>

namespace vantrel::app {

namespace {

// Runs the operation on the blocking pool and comes back to the Map page of
// `system` with its note, or with `fallback` when the task threw.
Reply to_map(int64_t system, std::function<Result<std::string>()> operation, std::string_view fallback) {
    return save_then_redirect(
        map_path(system),
        [operation = std::move(operation)] {
            auto note = operation();
            // A failure the operation reports itself keeps its own text; `fallback` is not used
            // for it.
            return note ? ActionOutcome::success(std::move(*note))
                        : ActionOutcome::failure(std::move(note.error().text));
        },
        fallback);
}

Reply sigs_handler(Request request, const ServerState&) {
    auto form = read_form_input<SigsForm>(request);
    if (!form) return std::move(form.error());
    // Copied out first because the call below also moves the form into the closure, and the order
    // in which arguments are evaluated is not fixed.
    const int64_t system = form->system;
    return to_map(
        system,
        [f = std::move(*form)]() -> Result<std::string> {
            // An action other than the two tested here falls through to the paste, so a new action
            // needs its own test above that line.
            if (f.action == "code") return set_signature_code(f.system, f.sig_id, f.code);
            if (f.action == "remove_missing") return signature_delete(f.system);
            return paste_signatures_task(f.system, f.text, platform::show_toast);
        },
        kSignaturesFailedText);
}

// Quick: a setting write, made on the request's own task.
Reply scanner_handler(Request request, const ServerState&) {
    auto form = read_form_input<ScannerForm>(request);
    if (!form) return std::move(form.error());
    // Only 1 switches the watch on; another number switches it off.
    const bool on = form->on == 1;
    const Status set = scanner_watch_set(on);
    // The note follows the requested state once the write succeeded; on failure the status's own
    // text is shown.
    return map_redirect(form->system, set ? ActionOutcome::success(std::string(on ? kScannerOnText : kScannerOffText))
                                          : ActionOutcome::failure(set.error().text));
}

// The form's system serves twice: it picks the page to come back to and is passed on to the edit.
Reply link_handler(Request request, const ServerState&) {
    auto form = read_form_input<LinkForm>(request);
    if (!form) return std::move(form.error());
    const int64_t system = form->system;
    return to_map(
        system, [f = std::move(*form)] { return wh_chain_edit_task(f.a, f.b, f.action, f.system, f.sig_id); },
        kLinkFailedText);
}

// Only "wh-gone" selects wh_link_action; another action value that gets through the form reader
// ends in wh_link_delete. Keep that in mind when adding an action, since the default branch is the
// removal.
Reply chain_handler(Request request, const ServerState&) {
    auto form = read_form_input<ChainForm>(request);
    if (!form) return std::move(form.error());
    const int64_t system = form->system;
    return to_map(
        system,
        [f = std::move(*form)] { return f.action == "wh-gone" ? wh_link_action(f.root) : wh_link_delete(f.root); },
        kChainFailedText);
}

// The import may add links anywhere: it always comes back to the whole map.
Reply import_handler(Request request, const ServerState&) {
    auto form = read_form_input<MapImportForm>(request);
    if (!form) return std::move(form.error());
    return to_map(
        0, [text = std::move(form->text)] { return import_chain_text(text); }, kImportFailedText);
}

Reply dscan_handler(Request request, const ServerState&) {
    auto form = read_form_input<DscanForm>(request);
    if (!form) return std::move(form.error());
    const int64_t system = form->system;
    return to_map(
        system, [f = std::move(*form)] { return dscan_save(f.system, f.text); }, kSaveFailedText);
}

}  // namespace

void add_wormhole_routes(Router& router, ScreenTable& screens) {
    screens.add("map", [](const ScreenRequest& request) {
        std::string out;
        // The renderer appends to the string it is given, and the system to show comes from the
        // `sys` query parameter.
        render_wormhole_chain(out, query_int(request.query, "sys"));
        return out;
    });
    router.post("/map/sigs", sigs_handler);
    router.post("/map/scanner", scanner_handler);
    router.post("/map/link", link_handler);
    router.post("/map/chain", chain_handler);
    router.post("/map/import", import_handler);
    router.post("/map/dscan", dscan_handler);
}

}  // namespace vantrel::app
