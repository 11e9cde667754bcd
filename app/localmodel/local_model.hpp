// The new reader at work: the `local-model` thread, at the lowest priority,
// takes the pilot read's offers from their one-slot channel and, for each,
// reads the picture with the Local mark network, compares that with today's
// reader, keeps score, counts differences that last three offers, turns short
// disagreements that end in agreement (and calm or hostile agreements, spaced
// out) into lessons, and now and then retrains the network's head on them.
// It never raises an alarm. The desktop start-up installs it; the first offer
// starts the thread.
#pragma once
#include "app/localmodel/lesson_moments.hpp"
#include "app/localmodel/model_records.hpp"
#include "app/localwatch/local_model_offer.hpp"
#include "base/result.hpp"
#include "domain/localnet/local_learn.hpp"
#include "domain/localnet/local_net.hpp"
#include "domain/localnet/mark_columns.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kLocalModelTarget = "vantrel::local_model";
inline constexpr std::string_view kExamNotOursText = "the exam belongs to another model";
inline constexpr std::string_view kModelPictureKind = "model";

inline constexpr uint32_t kLastingDifference = 3;   // offers in a row
inline constexpr double kLessonGap = 60;            // seconds between a pilot's calm or hostile lessons
inline constexpr double kSameLessonGap = 900;       // ... when the kinds haven't changed
inline constexpr double kLearnGap = 1800;
inline constexpr double kLearnGapForOneFix = 86400;
inline constexpr double kRecordsSaveGap = 60;

// compare_readings with today's reader first and the network second.
enum class Agreement : uint8_t { Same = 0, Detail = 1, Fewer = 2, More = 3, OnlyModel = 4, OnlyToday = 5 };
std::string_view agreement_name(Agreement code);

struct AgreementStreak {
    Agreement code = Agreement::Same;
    uint32_t count = 0;   // offers in a row that gave it
};

struct LastKeptLesson {
    double at = 0;   // Unix seconds
    std::vector<uint8_t> kinds;
};

// The worker's state, the thread's alone; per-pilot maps by character id.
struct LocalModel {
    domain::localnet::LocalNet model;
    std::vector<float> reference_head;   // the built-in head
    domain::localnet::ExamSet exam;
    Learned learned;
    fs::path lessons;
    double last_save = 0;   // monotonic seconds
    std::map<uint64_t, AgreementStreak> streaks;
    std::map<uint64_t, LessonTracker> trackers;
    std::map<uint64_t, LastKeptLesson> last_kept;
    Score score;
};

// What the worker asks of the network, apart from the rest, so tests can
// script the reading and the learning.
struct LocalModelNetwork {
    // The best mark column of the picture; none when the list shows none.
    std::function<std::optional<domain::localnet::ColumnReading>(const domain::localnet::LocalNet&, const Picture&)>
        read;
    std::function<domain::localnet::LearnResult(domain::localnet::LocalNet&, std::span<const float> reference,
                                                std::span<const domain::localnet::LessonSample>,
                                                const domain::localnet::ExamSet&)>
        learn;
};
// Members left empty take the real ones. Gives back the one before.
LocalModelNetwork set_local_model_network(LocalModelNetwork network);

// The built-in network, its exam and head, the stored records; a model whose
// fingerprint differs from the stored one drops the learned head and counts
// the stored fix lessons afresh. An error text when the model file can't be
// read or the exam isn't this model's.
Result<LocalModel> open_local_model();

// Everything done for one offer.
void local_model_look(LocalModel& state, const LocalModelOffer& offer);

// Notes the save time, then stores the score and the learned record.
void save_local_model_records(LocalModel& state);

// The kinds' mark names joined by ","; the fallback without a list.
std::string mark_names_text(const std::optional<std::vector<uint8_t>>& kinds, std::string_view fallback);

// "Exam { right: 3, of: 6, missed: 0, forgot: 1, forgot_hostile: 0 }"
std::string exam_text(const domain::localnet::Exam& exam);

// The thread's body: opens the model (an ERROR line and the end of the
// thread, and of the channel, when it can't), then handles the offers one by
// one until the shutdown.
void local_model_worker();

// Starts the `local-model` thread running local_model_worker; false when no
// thread could be started. The channel calls it on the first offer.
bool start_local_model_thread();

// Registers start_local_model_thread as the receiver of the pilot read's
// offers, so the first offer starts the thread.
void install_local_model();

}  // namespace vantrel::app
