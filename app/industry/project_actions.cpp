/*
 * Turns a posted form into one change of the project book. apply_project_action takes the lock,
 * loads the book, hands it to run_project_action, which picks the handler by the action's name,
 * then tidies planned jobs where the action calls for it and saves. Handlers change the loaded
 * book in place and hand back a note or an error, so an early error return needs no undo as long
 * as saving stays the last step. Item text and blueprint ids are turned into product type ids
 * before they become targets, and added quantities go through merge_targets.
 */
#include "app/industry/project_actions.hpp"

#include "app/industry/project_job_actions.hpp"
#include "app/industry/project_store.hpp"
#include "app/industry/project_upkeep.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "base/utf8.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_project.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace vantrel::app {

namespace {

// Quantities are left out: {A, 5} and {B, 2} give "A, B".
std::string joined_names(std::span<const std::pair<std::string, int64_t>> names) {
    std::string out;
    for (const auto& [name, quantity] : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// `n` counts the resolved entries, not the targets they end up in.
std::string added_note(size_t n, std::string_view project_name) {
    return fmt::format("Added {} item(s) to {}.", n, project_name);
}

// A blueprint stands for the item it makes.
int64_t product_of(const ProjectContext& ctx, int64_t type_id) {
    // An id that isn't in the blueprint table comes back unchanged, so callers can pass either a
    // blueprint or an item.
    auto it = ctx.tables->product_by_blueprint.find(type_id);
    return it == ctx.tables->product_by_blueprint.end() ? type_id : it->second;
}

// The reference points into book.projects and holds only until that vector grows or loses an
// element.
domain::Project& append_project(domain::Book& book, uint64_t id, std::string name) {
    domain::Project p;
    p.id = id;
    p.name = std::move(name);
    p.created = project_now_text();
    book.projects.push_back(std::move(p));
    return book.projects.back();
}

// Text that resolves to exactly one item, with nothing left over, makes a project with that item
// as its target. Anything else, several items included, becomes only the project's name and leaves
// the targets empty. One item with quantity 5 gives the name "<item> x5" and a target of 5;
// quantity 1 gives the bare item name.
Result<std::string> new_project(const FormPairs& form, domain::Book& book, std::string& address) {
    const std::string text = form_field(form, "name");
    if (text.empty()) return fail(std::string(kNewProjectEmptyText));
    std::optional<std::pair<int64_t, int64_t>> single;   // (type, quantity)
    std::string item_name;
    // Without static data the text can only be a name.
    if (auto ctx = load_project_context()) {
        ResolvedItems items = resolve_project_items(*ctx, text);
        if (items.resolved.size() == 1 && items.unresolved.empty()) {
            // A quantity of 0 or less counts as 1. One the check refuses ends the action here
            // instead of falling back to a project that only has a name.
            const int64_t q = TRY(domain::check_project_quantity(std::max<int64_t>(1, items.resolved[0].second)));
            single = std::pair{items.resolved[0].first, q};
            item_name = type_name_or_id(*ctx, single->first);
        }
    }
    const uint64_t id = TRY(domain::allocate_project_id(book));
    std::string name;
    if (!single) name = truncate_chars(text, kProjectNameChars);
    else if (single->second == 1) name = item_name;
    else name = fmt::format("{} x{}", item_name, single->second);
    // `name` is copied, not moved, because the note below still uses it.
    domain::Project& p = append_project(book, id, name);
    if (single) p.targets.push_back(domain::Target{single->first, single->second, domain::Purpose::keep});
    // Set only once nothing can fail any more, so an error keeps the address the caller had put
    // there.
    address = project_address(id);
    if (single) return fmt::format("Made {}: every step and what you already have is below.", name);
    return fmt::format("Made {}. Add what you want built.", name);
}

// Fails only when nothing resolves or a quantity is refused; otherwise the known items are added
// and the unknown ones are named in the note.
Result<std::string> add_items(const ProjectContext& ctx, const FormPairs& form, domain::Project& project) {
    const ResolvedItems items = resolve_project_items(ctx, form_field(form, "items"));
    if (items.resolved.empty()) {
        if (!items.unresolved.empty()) return fail(fmt::format("No item called {}.", joined_names(items.unresolved)));
        return fail(std::string(kNothingToAddText));
    }
    TRY_VOID(merge_targets(project, items.resolved));
    std::string note = added_note(items.resolved.size(), project.name);
    if (!items.unresolved.empty()) note += fmt::format(" Not found: {}.", joined_names(items.unresolved));
    return note;
}

Result<std::string> add_to(const ProjectContext& ctx, const FormPairs& form, domain::Project& project) {
    const auto type = form_whole_number(form, "type");
    if (!type) return fail(std::string(kNoItemText));
    const auto want = form_whole_number(form, "want");
    // A want that is missing, not a number or below 1 becomes 1, so the form can leave it out.
    const std::pair<int64_t, int64_t> item{product_of(ctx, *type), want && *want >= 1 ? *want : 1};
    TRY_VOID(merge_targets(project, std::span(&item, 1)));
    return added_note(1, project.name);
}

Result<std::string> set_want(const FormPairs& form, domain::Project& project) {
    const auto want = form_whole_number(form, "want");
    if (!want) return fail(std::string(kTypeANumberText));
    const auto row = find_target_row(form, project);
    if (!row) return fail(std::string(kNoItemText));
    // A negative number is taken as 0, where adding items raises it to 1; the quantity check then
    // has the last word.
    project.targets[*row].want = TRY(domain::check_project_quantity(std::max<int64_t>(0, *want)));
    return std::string();
}

Result<std::string> set_purpose(const FormPairs& form, domain::Project& project) {
    const auto row = find_target_row(form, project);
    if (!row) return fail(std::string(kNoItemText));
    // Any value other than "sell", a missing field included, means keep.
    project.targets[*row].purpose = form_field(form, "purpose") == "sell" ? domain::Purpose::sell : domain::Purpose::keep;
    return std::string();
}

Result<std::string> remove_target(const ProjectContext& ctx, const FormPairs& form, domain::Project& project) {
    const auto row = find_target_row(form, project);
    if (!row) return fail(std::string(kNoItemText));
    // Read before the erase, which invalidates the row, because the note needs the name.
    const int64_t type = project.targets[*row].type_id;
    project.targets.erase(project.targets.begin() + static_cast<std::ptrdiff_t>(*row));
    return fmt::format("Removed {}.", type_name_or_id(ctx, type));
}

// "1" stores make and "0" stores don't make; any other value removes the stored choice, so the
// step has no explicit one.
Result<std::string> choose(const FormPairs& form, domain::Project& project) {
    const auto type = form_whole_number(form, "type");
    if (!type) return fail(std::string(kNoStepText));
    const std::string make = form_field(form, "make");
    if (make == "1") project.choices.insert_or_assign(*type, true);
    else if (make == "0") project.choices.insert_or_assign(*type, false);
    else project.choices.erase(*type);
    return std::string();
}

// Planned jobs nobody started or touched go once their step is no longer made.
void tidy_planned_jobs(domain::Book& book, uint64_t project_id) {
    auto ctx = load_project_context();
    if (!ctx || !ctx->scan) return;
    domain::Project* project = domain::find_project_by_id(std::span(book.projects), project_id);
    if (!project) return;
    // Worked out from the book as the action has just changed it, so the steps reflect the new
    // targets and choices.
    const domain::BuildPlan plan = project_build_plan(*ctx, *project, book);
    std::unordered_set<int64_t> made;
    for (const domain::PlanStep& s : plan.steps)
        if (s.make) made.insert(s.type_id);
    // A job goes only if it passes all four tests: still planned, not tied to a game job, not
    // marked manual, and of a type the plan no longer makes. A planned job for type 100 stays
    // while any step with type 100 has `make` set.
    std::erase_if(project->jobs, [&](const domain::Job& j) {
        return j.status == domain::ProjectStatus::planned && !j.esi_job && !j.manual && !made.contains(j.type_id);
    });
}

// The actions that can take a step out of the plan by changing or removing a target or by
// switching a choice. Adding items doesn't tidy.
bool tidies_after(std::string_view action) {
    return action == "want" || action == "choose" || action == "purpose" || action == "remove_target";
}

std::string return_address(const FormPairs& form, std::string_view action) {
    // "new" is not a number, so a form with p=new starts with the project list as its address;
    // run_project_action replaces it once the project exists.
    const auto id = form_id(form, "p");
    if (!id || action == "delete") return std::string(kProjectListAddress);
    if (auto from = first_form_value(form, "from"))
        return *from == "jobs" ? std::string(kProjectJobsAddress) : project_address(*id);
    return project_address(*id);
}

}  // namespace

// A missing field and a blank one look the same to callers.
std::string form_field(const FormPairs& form, std::string_view name) {
    return first_form_value(form, name).value_or("");
}

std::optional<int64_t> form_whole_number(const FormPairs& form, std::string_view name) {
    auto v = parse_form_int(form_field(form, name));
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}

std::optional<uint64_t> form_id(const FormPairs& form, std::string_view name) {
    auto v = parse_form_uint(form_field(form, name));
    return v ? std::optional<uint64_t>(*v) : std::nullopt;
}

std::string project_address(uint64_t id) { return fmt::format("{}&p={}", kProjectListAddress, id); }

std::string project_now_text() { return format_utc_datetime(page_now()); }

std::optional<size_t> find_target_row(const FormPairs& form, const domain::Project& project) {
    // A whole-number `type` settles it: when no target has that type the answer is nothing, even
    // if `i` holds a valid index.
    if (const auto type = form_whole_number(form, "type")) {
        auto it = std::ranges::find(project.targets, *type, &domain::Target::type_id);
        if (it == project.targets.end()) return std::nullopt;
        return static_cast<size_t>(it - project.targets.begin());
    }
    const auto i = form_id(form, "i");
    // Also covers a project without targets, where index 0 is already out of range.
    if (!i || *i >= project.targets.size()) return std::nullopt;
    return static_cast<size_t>(*i);
}

ResolvedItems resolve_project_items(const ProjectContext& ctx, std::string_view text) {
    const auto& names = ctx.tables->item_names;
    // The parser's test and the lookup below lower-case names the same way, so a name the parser
    // accepts as known is also found.
    auto is_known = [&](std::string_view name) { return names.contains(unicode_lower(name)); };
    ResolvedItems out;
    for (domain::PastedItem& item : domain::parse_pasted_items(text, is_known)) {
        auto it = names.find(unicode_lower(item.name));
        if (it == names.end()) out.unresolved.emplace_back(std::move(item.name), item.quantity);
        else out.resolved.emplace_back(product_of(ctx, it->second), item.quantity);
    }
    return out;
}

Status merge_targets(domain::Project& project, std::span<const std::pair<int64_t, int64_t>> items) {
    // Changes go to a copy that replaces the targets only after the loop, so a TRY that returns
    // midway leaves the project untouched.
    std::vector<domain::Target> targets = project.targets;
    for (const auto& [type, quantity] : items) {
        const int64_t q = std::max<int64_t>(1, quantity);
        // Searches the copy, so a type listed twice is merged too: {X, 2} and {X, 3} on an empty
        // project give one target of 5.
        auto it = std::ranges::find(targets, type, &domain::Target::type_id);
        if (it != targets.end()) {
            // The limit applies to the total, not just the added part: 5 wanted plus 3 more is
            // checked as 8. The target keeps its purpose.
            it->want = TRY(domain::check_project_quantity(domain::saturating_add(it->want, q)));
        } else {
            targets.push_back(domain::Target{type, TRY(domain::check_project_quantity(q)), domain::Purpose::keep});
        }
    }
    project.targets = std::move(targets);
    return ok();
}

Result<std::string> run_project_action(std::string_view action, const FormPairs& form, domain::Book& book,
                                       std::string& address, uint64_t project_id, std::vector<int64_t>& ignore) {
    // Runs before the context is loaded because a project can be made without static data. The
    // actions below fail when the context can't be loaded.
    if (action == "new") return new_project(form, book, address);
    const ProjectContext ctx = TRY(load_project_context());
    if (action == "add_to" && first_form_value(form, "p") && form_field(form, "p") == "new") {
        const auto type = form_whole_number(form, "type");
        if (!type) return fail(std::string(kNoItemText));
        // Changes only this function's copy of the id; the caller keeps the one it passed.
        project_id = TRY(domain::allocate_project_id(book));
        append_project(book, project_id, type_name_or_id(ctx, product_of(ctx, *type)));
        address = project_address(project_id);
    }
    // Looked up after the append above, since growing book.projects may move its elements and
    // leave an earlier pointer dangling.
    domain::Project* project = domain::find_project_by_id(std::span(book.projects), project_id);
    if (!project) return fail(std::string(kProjectGoneText));
    domain::Project& p = *project;

    if (action == "add") return add_items(ctx, form, p);
    if (action == "add_to") return add_to(ctx, form, p);
    if (action == "want") return set_want(form, p);
    if (action == "purpose") return set_purpose(form, p);
    if (action == "remove_target") return remove_target(ctx, form, p);
    if (action == "choose") return choose(form, p);
    if (action == "plan_jobs") return plan_jobs(ctx, book, p);
    if (action == "job_status") return job_status(form, p, ignore);
    if (action == "job_pilot") return job_pilot(ctx, form, p);
    if (action == "job_remove") return job_remove(form, p, ignore);
    if (action == "edit") return edit_project(form, p);
    if (action == "archive") return archive_project(p, true);
    if (action == "unarchive") return archive_project(p, false);
    if (action == "delete") return delete_project(book, project_id, ignore);
    if (action == "cost_add") return add_project_cost(form, p);
    if (action == "cost_remove") return remove_project_cost(form, p);
    return fail(std::string(kUnknownActionText));
}

ProjectActionResult apply_project_action(const FormPairs& form) {
    const std::string action = form_field(form, "do");
    // The address is worked out before anything can fail, so a failed lock or load also has a page
    // to return to.
    ProjectActionResult out{return_address(form, action), "", true};
    auto failed = [&](std::string text) {
        out.note = std::move(text);
        out.ok = false;
        return out;
    };
    // Must stay in scope until the function returns, so that load, change and save fall under one
    // lock.
    auto lock = lock_project_book();
    if (!lock) return failed(std::move(lock.error().text));
    auto book = load_project_book();
    if (!book) return failed(std::move(book.error().text));
    // 0 stands in for a missing or unreadable id; "new" and "add_to" with p=new don't need one.
    const uint64_t project_id = form_id(form, "p").value_or(0);
    std::vector<int64_t> ignore;
    // The action works on the loaded copy; on an error the copy is dropped, so
    // no half-made change is ever saved.
    auto note = run_project_action(action, form, *book, out.address, project_id, ignore);
    if (!note) return failed(std::move(note.error().text));
    book->ignored_jobs.insert(ignore.begin(), ignore.end());
    // Comes before the save so that the change and the jobs it drops are stored together.
    if (tidies_after(action)) tidy_planned_jobs(*book, project_id);
    // When the save fails, its error replaces the action's success note.
    if (auto saved = save_project_book(*book); !saved) return failed(std::move(saved.error().text));
    out.note = std::move(*note);
    return out;
}

}  // namespace vantrel::app
