/*
 * Runs a second reader beside today's and lets it learn from its mistakes. The worker opens the
 * state once, then hands each offer to local_model_look, which reads the picture, compares the two
 * results, updates the pilot's streak and tracker, saves lessons and, when enough fixes have
 * gathered, retrains the head. The state belongs to the worker and has no lock; only the
 * replaceable network functions are shared, behind a mutex. Monotonic time measures costs and the
 * gap between saves, while Unix time dates lessons and learning.
 */
#include "app/localmodel/local_model.hpp"

#include "app/localmodel/lesson_files.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"
#include "domain/localnet/scale_picture.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/local_tally.hpp"
#include "platform/thread_priority.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>

namespace vantrel::app {

namespace lnet = domain::localnet;
namespace lw = domain::localwatch;

namespace {

// The network sees every list as it looks at 90 % interface scale.
constexpr double kNetworkScale = 0.9;
// Keeps the division in local_model_look finite: an offered scale of 0 gives 0.9 / 0.1 = 9 instead
// of infinity.
constexpr double kScaleFloor = 0.1;
// At scale 0.89 the factor is about 1.011 and the picture is used as it is; at 0.85 it is about
// 1.059 and the picture is scaled.
constexpr double kRescaleTolerance = 0.02;
// The smoothed cost takes each new look at this weight and the old cost at the rest.
constexpr double kCostWeight = 0.02;
constexpr double kCostKept = 0.98;
// How often the waiting worker looks whether the program is ending.
constexpr auto kOfferWait = std::chrono::milliseconds(250);

// Gives none both when the network can't classify the picture and when no column is found in its
// map; otherwise the first column is taken.
std::optional<lnet::ColumnReading> read_with_network(const lnet::LocalNet& model, const Picture& picture) {
    auto map = lnet::local_net_classify(model, picture);
    if (!map) return std::nullopt;
    auto readings = lnet::read_columns(*map);
    if (readings.empty()) return std::nullopt;
    return std::move(readings.front());
}

// Guards installed_network only. network() hands out a copy, so the lock isn't held during a long
// read or learning run, and a replacement counts from the next call.
std::mutex network_mutex;
LocalModelNetwork installed_network;

LocalModelNetwork network() {
    std::lock_guard lock(network_mutex);
    LocalModelNetwork n = installed_network;
    if (!n.read) n.read = read_with_network;
    if (!n.learn) n.learn = lnet::learn_from_lessons;
    return n;
}

// No marks and an empty list stay apart: in the log the first becomes "can't read", the second an
// empty text.
std::optional<std::vector<uint8_t>> offered_kinds(const LocalModelOffer& offer) {
    if (!offer.marks) return std::nullopt;
    std::vector<uint8_t> kinds;
    kinds.reserve(offer.marks->size());
    for (const lw::MarkKind m : *offer.marks) kinds.push_back(static_cast<uint8_t>(m));
    return kinds;
}

// The hostiles the settings count in a reading, the pilot's own row left out.
uint32_t hostile_level(const std::optional<std::vector<uint8_t>>& kinds, const LocalModelOffer& offer) {
    // Only the kinds matter to this tally, so the two leading values of each row are filled with
    // 0. Without a reading the tally runs over no rows.
    std::vector<lw::LocalRow> rows;
    if (kinds)
        for (const uint8_t k : *kinds) rows.push_back({0, 0, static_cast<lw::MarkKind>(k)});
    return lw::mark_tally_except(rows, static_cast<lw::MarkKind>(offer.own_mark), offer.hostile).hostile;
}

// Returns a reference into the score so that the caller can raise the counter in place.
// local_model_look deals with Same before it gets here.
uint32_t& difference_count(Score& score, Agreement code) {
    switch (code) {
        case Agreement::Detail: return score.detail;
        case Agreement::Fewer: return score.fewer;
        case Agreement::More: return score.more;
        case Agreement::OnlyModel: return score.only_model;
        case Agreement::OnlyToday: return score.only_today;
        case Agreement::Same: break;   // counted in `same`, never here
    }
    return score.only_today;
}

// "calm", "hostile", or none for a reading holding a row without a mark.
std::optional<std::string_view> agreement_lesson_kind(const std::vector<uint8_t>& kinds) {
    // One unmarked row rules out the whole reading as a lesson. Otherwise kinds {0, 2} make a calm
    // lesson and {0, 5} a hostile one.
    if (std::ranges::find(kinds, lnet::kNoMarkKind) != kinds.end()) return std::nullopt;
    // Kind 0 (no standing) doesn't make a lesson hostile: only the neutral, orange and red marks do.
    const bool hostile = std::ranges::any_of(kinds, [](uint8_t k) { return k >= 4 && k <= 6; });
    return hostile ? std::string_view("hostile") : std::string_view("calm");
}

void keep_agreement_lesson(LocalModel& s, const LocalModelOffer& o, const AgreementStreak& streak,
                           const Picture& scaled, const lnet::ColumnReading& reading, double now) {
    std::vector<uint8_t> kinds = lnet::reading_labels(reading);
    // Say the last lesson was kept 300 s ago: the same kinds are turned away, since 300 <= 900,
    // but changed kinds may go on. At 45 s both are turned away, since 45 <= 60.
    if (const auto it = s.last_kept.find(o.pilot_id); it != s.last_kept.end()) {
        const double d = now - it->second.at;
        if ((d <= kSameLessonGap && kinds == it->second.kinds) || d <= kLessonGap) return;
    }
    // The streak passed in is one of Same, so the readers must have agreed on at least three
    // offers in a row before a lesson is kept.
    if (streak.count < kLastingDifference) return;
    const auto kind = agreement_lesson_kind(kinds);
    if (!kind) return;
    save_lesson(s.lessons, *kind, scaled, reading, now);
    s.last_kept[o.pilot_id] = {now, std::move(kinds)};
}

// Three fixes are due once 1800 s have passed, while one or two wait for a full day. A tried time
// of 0 makes the gap huge, so the very first fix is enough.
bool learning_due(const Learned& l, double now) {
    const double d = now - l.tried;
    return d > kLearnGap && (l.fixes > 2 || (l.fixes >= 1 && d > kLearnGapForOneFix));
}

void learn(LocalModel& s, double now) {
    // Both are set before the work starts: if reading the lessons or learning throws, the next
    // offer doesn't start the same attempt again.
    s.learned.tried = now;
    s.learned.fixes = 0;
    const std::vector<lnet::LessonSample> samples = lesson_samples(list_lessons(s.lessons), s.model);
    const double t1 = watch_mono();
    const lnet::LearnResult result = network().learn(s.model, s.reference_head, samples, s.exam);
    const double seconds = watch_mono() - t1;
    if (result.head) {
        s.learned.head = *result.head;
        s.learned.better.push_back({now, result.before.right, result.after.right, result.after.of});
        // With 51 entries the range from begin to end - 50 holds just the oldest one. A longer
        // stored history is cut to 50 in the same step.
        if (s.learned.better.size() > kBetterKept)
            s.learned.better.erase(s.learned.better.begin(),
                                   s.learned.better.end() - static_cast<std::ptrdiff_t>(kBetterKept));
    } else if (result.before.right < result.before.of) {
        // Thrown away while some lesson was still read wrong.
        s.learned.refused += 1;
    }
    core::log_info(kLocalModelTarget, "local model: learning {}: {} -> {}, {:.1f} s", result.head ? "kept" : "not kept",
                   exam_text(result.before), exam_text(result.after), seconds);
    // Saved at once, without waiting for the usual gap, so a new head isn't held in memory alone.
    save_local_model_records(s);
}

// Call it only from inside a catch block: the bare throw raises the current exception again to
// reach its text, and with none in flight it would end the program.
void log_look_failure() {
    try {
        throw;
    } catch (const std::exception& e) {
        core::log_error(kLocalModelTarget, "local model: a look failed: {}", e.what());
    } catch (...) {
        core::log_error(kLocalModelTarget, "local model: a look failed");
    }
}

}  // namespace

// The code is cast from a number, so a value outside the enum is possible; it passes through the
// switch and is named Same.
std::string_view agreement_name(Agreement code) {
    switch (code) {
        case Agreement::Same: return "Same";
        case Agreement::Detail: return "Detail";
        case Agreement::Fewer: return "Fewer";
        case Agreement::More: return "More";
        case Agreement::OnlyModel: return "OnlyModel";
        case Agreement::OnlyToday: return "OnlyToday";
    }
    return "Same";
}

// The caller can pass the returned value back in to restore what was installed before.
LocalModelNetwork set_local_model_network(LocalModelNetwork n) {
    std::lock_guard lock(network_mutex);
    return std::exchange(installed_network, std::move(n));
}

Result<LocalModel> open_local_model() {
    LocalModel s;
    s.score = stored_score().value_or(Score{});
    // A start time of 0 means counting never began, so it begins now.
    if (s.score.since == 0) s.score.since = watch_now();
    s.lessons = local_lessons_dir();
    s.learned = load_learned();

    const auto bytes = lnet::builtin_model_bytes(lnet::kBuiltinLocalModel);
    s.model = TRY(lnet::parse_local_model(bytes));
    const uint64_t fingerprint = lnet::model_fingerprint(bytes);
    auto exam = lnet::parse_exam(lnet::builtin_model_bytes(lnet::kBuiltinExam), fingerprint);
    if (!exam) return std::unexpected(Error{std::string(kExamNotOursText)});
    s.exam = std::move(*exam);
    // Must be copied before a learned head is put into the model below, or the reference would no
    // longer be the built-in head.
    s.reference_head = lnet::local_net_head_parameters(s.model);

    const std::string fp = fmt::format("{:016x}", fingerprint);
    if (s.learned.model != fp) {
        // Learned with another built-in model (or never): its head can't be ours,
        // but the fix lessons still stand and count towards the next attempt.
        const size_t fixes = lessons_of_kind(list_lessons(s.lessons), "fix").size();
        // The history of improvements is carried over, while the head, attempt time and refusals
        // start again. As the attempt time is 0, one stored fix lesson makes learning due at the
        // first look.
        s.learned = Learned{fp, {}, 0,
                            static_cast<uint32_t>(std::min<size_t>(fixes, std::numeric_limits<uint32_t>::max())),
                            std::move(s.learned.better), 0};
    } else if (!s.learned.head.empty() && !lnet::local_net_set_head_parameters(s.model, s.learned.head)) {
        // The model didn't accept the stored head. An empty one in the record stands for the
        // built-in head.
        s.learned.head.clear();
    }
    s.last_save = watch_mono();
    return s;
}

void local_model_look(LocalModel& s, const LocalModelOffer& o) {
    const double t0 = watch_mono();
    const double k = kNetworkScale / std::max(o.scale, kScaleFloor);
    const bool rescale = std::abs(k - 1) > kRescaleTolerance;
    const Picture rescaled = rescale ? lnet::scale_picture(o.picture, k) : Picture{};
    // Refers to one of the two pictures without copying it. From here on p is what the network
    // sees, and what lessons are made of.
    const Picture& p = rescale ? rescaled : o.picture;
    const std::optional<lnet::ColumnReading> r = network().read(s.model, p);
    const double e = (watch_mono() - t0) * 1000;
    // The first look sets the cost outright. After that an old cost of 10 ms and a look of 60 ms
    // give 1.2 + 9.8 = 11 ms.
    s.score.ms = s.score.ms == 0 ? e : kCostWeight * e + kCostKept * s.score.ms;
    s.score.looks += 1;

    const auto t = offered_kinds(o);
    const auto m = r ? std::optional(lnet::reading_labels(*r)) : std::nullopt;
    // The cast relies on the enum's numbers being the codes compare_readings returns.
    const auto code = static_cast<Agreement>(lnet::compare_readings(t, m, hostile_level(t, o), hostile_level(m, o)));

    AgreementStreak& streak = s.streaks[o.pilot_id];   // a new pilot's starts at count 0
    // Same, More, More, More counts 1, 1, 2, 3, so the last one reaches the limit. A fourth More
    // makes 4 and isn't counted again until the streak has broken.
    streak.count = streak.code == code ? streak.count + 1 : 1;
    streak.code = code;

    if (code == Agreement::Same) {
        s.score.same += 1;
    } else if (streak.count == kLastingDifference) {
        // Counted and pictured once, on the offer that makes the difference last.
        difference_count(s.score, code) += 1;
        core::log_info(kLocalModelTarget, "local model: {}: today [{}], model [{}]", agreement_name(code),
                       mark_names_text(t, "can't read"), mark_names_text(m, "can't read"));
        // Keeps the picture as offered, not the rescaled one.
        keep_local_picture(kModelPictureKind, o.picture.pixels, o.picture.width, o.picture.height, kKeepModelPictures,
                           watch_now());
    }

    const double now = watch_now();
    const auto items = track_lesson_moments(s.trackers[o.pilot_id], now, p.width, p.height, t, r, p);
    // The fix lessons of one offer share its time: each takes the next
    // millisecond, so none replaces another and they still list in order.
    uint64_t stamp = lesson_stamp(now);
    for (const LessonItem& item : items) {
        // Here the network had matched the earlier agreement and only today's reader differed, so
        // there is no mistake to learn from.
        if (!item.model_wrong) continue;
        s.learned.fixes += 1;
        save_lesson_at(s.lessons, "fix", item.picture, item.reading, stamp++);
        core::log_info(kLocalModelTarget, "local model: learned from a mistake: {}",
                       mark_names_text(lnet::reading_labels(item.reading), ""));
    }

    if (r && streak.code == Agreement::Same) keep_agreement_lesson(s, o, streak, p, *r, now);

    // Comes after the lessons are saved, so that a fix from this very offer counts and its file is
    // already in the folder.
    if (learning_due(s.learned, now)) learn(s, now);

    if (watch_mono() - s.last_save > kRecordsSaveGap) save_local_model_records(s);
}

void save_local_model_records(LocalModel& s) {
    // Noted before the write, so a store that throws is tried again after the usual gap and not on
    // the next offer.
    s.last_save = watch_mono();
    store_local_model_records(s.score, s.learned);
}

std::string mark_names_text(const std::optional<std::vector<uint8_t>>& kinds, std::string_view fallback) {
    if (!kinds) return std::string(fallback);
    std::string out;
    for (size_t i = 0; i < kinds->size(); ++i) {
        if (i > 0) out += ',';
        // A number above kNoMarkKind is named like a row without a mark.
        out += lw::mark_name(static_cast<lw::MarkKind>(std::min<uint8_t>((*kinds)[i], lnet::kNoMarkKind)));
    }
    return out;
}

std::string exam_text(const lnet::Exam& e) {
    return fmt::format("Exam {{ right: {}, of: {}, missed: {}, forgot: {}, forgot_hostile: {} }}", e.right, e.of,
                       e.missed, e.forgot, e.forgot_hostile);
}

void local_model_worker() {
    pthread_setname_np(pthread_self(), "local-model");
    (void)platform::lower_this_thread_priority();
    auto opened = open_local_model();
    if (!opened) {
        core::log_error(kLocalModelTarget, "local model: {}", opened.error().text);
        // Done on both ways out of the thread, as nobody takes offers from the channel afterwards.
        close_local_model_channel();
        return;
    }
    LocalModel& state = *opened;
    while (!shutdown_requested()) {
        const auto offer = wait_local_model_offer(kOfferWait);
        if (!offer) continue;
        // An exception costs the rest of this one offer: the state keeps what was already changed,
        // and the loop goes on.
        try {
            local_model_look(state, *offer);
        } catch (...) {
            log_look_failure();
        }
    }
    close_local_model_channel();
}

bool start_local_model_thread() { return spawn_detached("local-model", local_model_worker); }

void install_local_model() { register_local_model_receiver(start_local_model_thread); }

}  // namespace vantrel::app
