/*
 * Reads a project book from JSON, writes it back, and answers small questions about its projects,
 * such as which types they target and how many runs are left to plan. Reading goes down from the
 * book through projects to their targets, choices, jobs and costs, and TRY passes the first error
 * up, so the caller gets a complete Book or an error. The object readers for books, projects,
 * jobs, targets and costs skip names they do not know and leave absent optional members at the
 * struct's defaults. The writers use the same names in a fixed order, so both sides must change
 * together.
 */
#include "domain/industry/project_book.hpp"

#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

// An unexpected<Error> converts to a Result of any value type, so every reader can return these
// two helpers directly.
std::unexpected<Error> wrong_type(std::string_view name, std::string_view expected) {
    return fail(fmt::format("invalid type for `{}`: expected {}", name, expected));
}
std::unexpected<Error> missing(std::string_view name) { return fail(fmt::format("missing field `{}`", name)); }

// Only the integer forms of JSON count: Boost reads "2.0" and "1e3" as doubles.
Result<uint64_t> read_u64(const json::value& v, std::string_view name) {
    // Boost parses an integer as int64 when it fits and as uint64 only above that, so both kinds
    // must be taken: 5 arrives as int64, 18446744073709551615 as uint64.
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64() && v.get_int64() >= 0) return static_cast<uint64_t>(v.get_int64());
    return wrong_type(name, "an integer from 0 to 18446744073709551615");
}

Result<int64_t> read_i64(const json::value& v, std::string_view name) {
    if (v.is_int64()) return v.get_int64();
    // A larger value goes on to the error below instead of wrapping round to a negative number.
    if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v.get_uint64());
    return wrong_type(name, "an integer from -9223372036854775808 to 9223372036854775807");
}

// Takes integers as well as doubles, so 5 reads as 5.0. An integer beyond 2^53 may be rounded to
// the nearest double.
Result<double> read_number(const json::value& v, std::string_view name) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return wrong_type(name, "a number");
}

Result<std::string> read_text(const json::value& v, std::string_view name) {
    if (!v.is_string()) return wrong_type(name, "a string");
    return std::string(v.get_string());
}

Result<bool> read_bool(const json::value& v, std::string_view name) {
    if (!v.is_bool()) return wrong_type(name, "true or false");
    return v.get_bool();
}

// The pointer looks into v and is valid only while v lives unchanged; the same holds for
// read_object.
Result<const json::array*> read_array(const json::value& v, std::string_view name) {
    if (!v.is_array()) return wrong_type(name, "an array");
    return &v.get_array();
}

Result<const json::object*> read_object(const json::value& v, std::string_view what) {
    if (!v.is_object()) return wrong_type(what, "an object");
    return &v.get_object();
}

// An enumeration's name, as a string or as an object {"Name": null}.
template <class E, size_t N, class WordOf>
Result<E> read_enum(const json::value& v, std::string_view name, const std::array<E, N>& all, WordOf word_of) {
    // A view into v's string or key, so no text is copied for the comparison.
    std::string_view word;
    bool shaped = false;
    if (v.is_string()) {
        word = v.get_string();
        shaped = true;
    } else if (v.is_object() && v.get_object().size() == 1 && v.get_object().begin()->value().is_null()) {
        word = v.get_object().begin()->key();
        shaped = true;
    }
    // The match is exact, letter case included.
    if (shaped)
        for (E e : all)
            if (word_of(e) == word) return e;
    // Only a failed read gets this far, so the list of names is built just for the message.
    std::string names;
    for (E e : all) names += fmt::format("{}`{}`", names.empty() ? "" : ", ", word_of(e));
    // A wrong shape and an unknown word give different errors, because only the second has a word
    // to quote.
    if (!shaped) return wrong_type(name, fmt::format("one of {}", names));
    return fail(fmt::format("unknown variant `{}` for `{}`, expected one of {}", word, name, names));
}

Result<std::set<int64_t>> read_id_set(const json::value& v, std::string_view name) {
    const json::array* items = TRY(read_array(v, name));
    std::vector<int64_t> ids;
    ids.reserve(items->size());
    for (const auto& e : *items) ids.push_back(TRY(read_i64(e, name)));
    // std::set builds in linear time from a sorted range; repeated ids collapse into one.
    std::ranges::sort(ids);
    return std::set<int64_t>(ids.begin(), ids.end());
}

// Keeps the array's order. The first element that `read` refuses fails the whole list, so no
// shortened list comes back.
template <class T, class Read>
Result<std::vector<T>> read_list(const json::value& v, std::string_view name, Read read) {
    const json::array* items = TRY(read_array(v, name));
    std::vector<T> out;
    out.reserve(items->size());
    for (const auto& e : *items) out.push_back(TRY(read(e)));
    return out;
}

// A `choices` key: a minus sign or a digit first, then the whole text a signed integer.
std::optional<int64_t> choice_key(std::string_view key) {
    if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9'))) return std::nullopt;
    int64_t id = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    // from_chars stops at the first character it cannot use, so without the end test "12x" would
    // pass as 12. The error code catches a lone "-" and numbers outside int64_t.
    if (ec != std::errc{} || end != key.data() + key.size()) return std::nullopt;
    return id;
}

json::value status_value(ProjectStatus s) { return json::string(project_status_word(s)); }

json::array id_set_value(const std::set<int64_t>& ids) {
    json::array out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.emplace_back(id);
    return out;
}

json::value choices_to_value(const std::map<int64_t, bool>& choices) {
    std::vector<std::pair<std::string, bool>> keyed;
    keyed.reserve(choices.size());
    for (const auto& [id, make] : choices) keyed.emplace_back(std::to_string(id), make);
    // The map is in number order but the keys are written as text, so they are sorted again: 9 and
    // 10 come out as "10", "9".
    std::ranges::sort(keyed, {}, &std::pair<std::string, bool>::first);
    // A Boost object iterates in the order its members were added, so the sorted order carries
    // over to the result.
    json::object out;
    out.reserve(keyed.size());
    for (auto& [key, make] : keyed) out.emplace(key, make);
    return out;
}

// Members below are emplaced in ascending byte order of their names.
json::value target_to_value(const Target& t) {
    json::object o;
    o.reserve(3);
    o.emplace("purpose", json::string(purpose_word(t.purpose)));
    o.emplace("type_id", t.type_id);
    o.emplace("want", t.want);
    return o;
}

// A field added to Job needs a line here, at its place in byte order, and a branch in
// job_from_value; otherwise its value is lost when the book is written and read back.
json::value job_to_value(const Job& j) {
    json::object o;
    o.reserve(15);
    o.emplace("created", j.created);
    o.emplace("end", j.end);
    // A job without an esi_job still writes the member, as null, which job_from_value turns back
    // into none.
    if (j.esi_job) o.emplace("esi_job", *j.esi_job);
    else o.emplace("esi_job", nullptr);
    o.emplace("fee", j.fee);
    o.emplace("game", j.game);
    o.emplace("id", j.id);
    o.emplace("manual", j.manual);
    o.emplace("material_cost", j.material_cost);
    o.emplace("per_run", j.per_run);
    o.emplace("pilot", j.pilot);
    o.emplace("revenue", j.revenue);
    o.emplace("runs", j.runs);
    o.emplace("sold", j.sold);
    o.emplace("status", status_value(j.status));
    o.emplace("type_id", j.type_id);
    return o;
}

json::value cost_to_value(const Cost& c) {
    json::object o;
    o.reserve(2);
    o.emplace("isk", c.isk);
    o.emplace("label", c.label);
    return o;
}

json::value project_to_value(const Project& p) {
    json::object o;
    o.reserve(10);
    o.emplace("archived", p.archived);
    o.emplace("build_at", p.build_at);
    o.emplace("choices", choices_to_value(p.choices));
    o.emplace("costs", json_array_of(p.costs, cost_to_value));
    o.emplace("created", p.created);
    o.emplace("id", p.id);
    o.emplace("jobs", json_array_of(p.jobs, job_to_value));
    o.emplace("name", p.name);
    o.emplace("notes", p.notes);
    o.emplace("targets", json_array_of(p.targets, target_to_value));
    return o;
}

}  // namespace

// type_id and want must be present; purpose may be absent and then keeps Target's default.
Result<Target> target_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "target"));
    Target t;
    bool has_type = false, has_want = false;
    for (const auto& kv : *o) {
        const std::string_view k = kv.key();
        // The comma ties the flag to the read: it is set only after the value was accepted, so it
        // means present and valid.
        if (k == "type_id") t.type_id = TRY(read_i64(kv.value(), k)), has_type = true;
        else if (k == "want") t.want = TRY(read_i64(kv.value(), k)), has_want = true;
        else if (k == "purpose") t.purpose = TRY(read_enum(kv.value(), k, kPurposes, purpose_word));
    }
    // Absent members are looked for after the loop, so a member of the wrong type is reported
    // before a missing one, and type_id before want when both are missing.
    if (!has_type) return missing("type_id");
    if (!has_want) return missing("want");
    return t;
}

// id, type_id and runs must be present. The other members may be absent and keep Job's defaults,
// but one that is present with the wrong type still fails the job.
Result<Job> job_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "job"));
    Job j;
    bool has_id = false, has_type = false, has_runs = false;
    for (const auto& kv : *o) {
        const std::string_view k = kv.key();
        const json::value& x = kv.value();
        if (k == "id") j.id = TRY(read_u64(x, k)), has_id = true;
        else if (k == "type_id") j.type_id = TRY(read_i64(x, k)), has_type = true;
        else if (k == "runs") j.runs = TRY(read_i64(x, k)), has_runs = true;
        else if (k == "pilot") j.pilot = TRY(read_i64(x, k));
        else if (k == "status") j.status = TRY(read_enum(x, k, kProjectStatuses, project_status_word));
        else if (k == "esi_job") j.esi_job = x.is_null() ? std::nullopt : std::optional<int64_t>(TRY(read_i64(x, k)));
        else if (k == "end") j.end = TRY(read_text(x, k));
        else if (k == "fee") j.fee = TRY(read_number(x, k));
        else if (k == "material_cost") j.material_cost = TRY(read_number(x, k));
        else if (k == "per_run") j.per_run = TRY(read_i64(x, k));
        else if (k == "sold") j.sold = TRY(read_i64(x, k));
        else if (k == "revenue") j.revenue = TRY(read_number(x, k));
        else if (k == "created") j.created = TRY(read_text(x, k));
        else if (k == "manual") j.manual = TRY(read_bool(x, k));
        else if (k == "game") j.game = TRY(read_text(x, k));
    }
    if (!has_id) return missing("id");
    if (!has_type) return missing("type_id");
    if (!has_runs) return missing("runs");
    return j;
}

// Both members are required. isk goes through read_number, so a whole number is accepted too.
Result<Cost> cost_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "cost"));
    Cost c;
    bool has_label = false, has_isk = false;
    for (const auto& kv : *o) {
        const std::string_view k = kv.key();
        if (k == "label") c.label = TRY(read_text(kv.value(), k)), has_label = true;
        else if (k == "isk") c.isk = TRY(read_number(kv.value(), k)), has_isk = true;
    }
    if (!has_label) return missing("label");
    if (!has_isk) return missing("isk");
    return c;
}

Result<std::map<int64_t, bool>> choices_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "choices"));
    std::map<int64_t, bool> out;
    for (const auto& kv : *o) {
        auto id = choice_key(kv.key());
        // Unlike an unknown member name elsewhere, a key that is not a number is an error here,
        // since every key stands for a type id.
        if (!id) return fail(fmt::format("invalid key `{}` in `choices`: expected a type id", std::string_view(kv.key())));
        // Assignment lets the last key win when different texts give the same number: "7" and "07"
        // are distinct JSON keys but both mean 7.
        out[*id] = TRY(read_bool(kv.value(), "choices"));
    }
    return out;
}

// id, name and created must be present. One bad target, choice, job or cost fails the project, and
// with it the book that holds it.
Result<Project> project_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "project"));
    Project p;
    bool has_id = false, has_name = false, has_created = false;
    for (const auto& kv : *o) {
        const std::string_view k = kv.key();
        const json::value& x = kv.value();
        if (k == "id") p.id = TRY(read_u64(x, k)), has_id = true;
        else if (k == "name") p.name = TRY(read_text(x, k)), has_name = true;
        else if (k == "created") p.created = TRY(read_text(x, k)), has_created = true;
        else if (k == "archived") p.archived = TRY(read_bool(x, k));
        else if (k == "build_at") p.build_at = TRY(read_i64(x, k));
        else if (k == "targets") p.targets = TRY(read_list<Target>(x, k, target_from_value));
        else if (k == "choices") p.choices = TRY(choices_from_value(x));
        else if (k == "jobs") p.jobs = TRY(read_list<Job>(x, k, job_from_value));
        else if (k == "costs") p.costs = TRY(read_list<Cost>(x, k, cost_from_value));
        else if (k == "notes") p.notes = TRY(read_text(x, k));
    }
    if (!has_id) return missing("id");
    if (!has_name) return missing("name");
    if (!has_created) return missing("created");
    return p;
}

// No member is required, so an empty object gives a default Book; a present member of the wrong
// type is still an error.
Result<Book> project_book_from_value(const json::value& v) {
    const json::object* o = TRY(read_object(v, "the book"));
    Book b;
    for (const auto& kv : *o) {
        const std::string_view k = kv.key();
        const json::value& x = kv.value();
        if (k == "next_id") b.next_id = TRY(read_u64(x, k));
        else if (k == "projects") b.projects = TRY(read_list<Project>(x, k, project_from_value));
        else if (k == "claimed_sales") b.claimed_sales = TRY(read_id_set(x, k));
        else if (k == "ignored_jobs") b.ignored_jobs = TRY(read_id_set(x, k));
    }
    return b;
}

Result<Book> project_book_from_text(std::string_view text) {
    // Repeated keys have to be refused while parsing, because a Boost object holds each key once
    // and the readers could no longer see the repeat.
    auto value = TRY(parse_json(text, {.reject_duplicate_keys = true}));
    return project_book_from_value(value);
}

// The counterpart of project_book_from_value. A name changed on one side only would raise no error
// for these four members: the reader would skip it and keep the default.
json::value project_book_to_value(const Book& book) {
    json::object o;
    o.reserve(4);
    o.emplace("claimed_sales", id_set_value(book.claimed_sales));
    o.emplace("ignored_jobs", id_set_value(book.ignored_jobs));
    o.emplace("next_id", book.next_id);
    o.emplace("projects", json_array_of(book.projects, project_to_value));
    return o;
}

// JSON has no number for NaN or infinity, so this tells whether all amounts in the book can be
// written as JSON numbers. It covers the doubles the writers emit: a cost's isk and a job's fee,
// material_cost and revenue. A new double member needs a test here as well.
bool project_book_finite(const Book& book) {
    for (const auto& p : book.projects) {
        for (const auto& c : p.costs)
            if (!std::isfinite(c.isk)) return false;
        for (const auto& j : p.jobs)
            if (!std::isfinite(j.fee) || !std::isfinite(j.material_cost) || !std::isfinite(j.revenue)) return false;
    }
    return true;
}

// An id without a price is left out rather than given 0, so callers can tell the two apart. A
// repeated id is stored once.
std::unordered_map<int64_t, double> prices_of(std::span<const int64_t> type_ids,
                                              const std::unordered_map<int64_t, double>& prices) {
    std::unordered_map<int64_t, double> out;
    for (int64_t id : type_ids)
        if (auto it = prices.find(id); it != prices.end()) out.emplace(id, it->second);
    return out;
}

// Compares the texts byte for byte, which gives the earliest time only if `start` and all created
// texts share one format with the largest unit first. Archived projects count too, an empty
// created text sorts before everything else, and without projects the answer is `start`.
std::string earliest_project_created(std::span<const Project> projects, std::string_view start) {
    // A view into `start` or one of the projects; the text is copied once, on return.
    std::string_view earliest = start;
    for (const auto& p : projects)
        if (std::string_view(p.created) < earliest) earliest = p.created;
    return std::string(earliest);
}

// Adds to what `into` already holds, so one set can gather the targets of several projects. An
// archived project adds nothing.
void fold_active_targets(std::set<int64_t>& into, const Project& project) {
    if (project.archived) return;
    for (const auto& t : project.targets) into.insert(t.type_id);
}

std::set<int64_t> active_target_type_ids(std::span<const Project> projects) {
    std::set<int64_t> out;
    for (const auto& p : projects) fold_active_targets(out, p);
    return out;
}

// Archived projects count here, unlike in active_target_type_ids, and only targets with the sell
// purpose are taken.
std::set<int64_t> sell_target_type_ids(std::span<const Project> projects) {
    std::set<int64_t> out;
    for (const auto& p : projects)
        for (const auto& t : p.targets)
            if (t.purpose == Purpose::sell) out.insert(t.type_id);
    return out;
}

// Adds up the whole runs that the steps marked `make` still need. With need 25, covered 4 and 10
// units per run, 21 are short, which takes 2 full runs and 1 more, so 3.
int64_t runs_to_plan(std::span<const PlanStep> steps) {
    int64_t total = 0;
    for (const auto& s : steps) {
        if (!s.make) continue;
        // Saturating, so extreme values stop at the int64_t limits; a step covered in full or
        // beyond gives 0 or less and is passed over.
        const int64_t short_by = saturating_sub(s.need, s.covered);
        if (short_by <= 0) continue;
        // Zero or negative units per run count as 1, which keeps the division below from dividing
        // by zero.
        const int64_t per_run = std::max<int64_t>(1, s.units_per_run);
        // Rounding up by the remainder avoids adding per_run - 1 to short_by, which could overflow
        // when the shortage is near the int64_t limit.
        total = saturating_add(total, short_by / per_run + (short_by % per_run != 0 ? 1 : 0));
    }
    return total;
}

}  // namespace vantrel::domain
