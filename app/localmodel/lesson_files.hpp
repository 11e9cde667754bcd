// The new reader's lessons on disk: sealed files "{kind}-{Unix ms}.lesson" in
// data/local lessons, each a small JSON header (size, mark column, the marked
// rows' y and class channel), a newline and the picture's first rows; at most
// 60 kept per kind. The Local model's worker saves them and reads them back
// as samples for learning. The bytes read back are outside input: every size
// is checked before anything is allocated for it.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/lesson_samples.hpp"
#include "domain/localnet/mark_columns.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr size_t kLessonsKept = 60;   // per kind
// Rows below the last marked row that a lesson keeps of its picture.
inline constexpr uint32_t kLessonRowsBelow = 80;

// The data folder's data/local lessons.
fs::path local_lessons_dir();

// Unix seconds as the whole milliseconds a lesson's name carries.
uint64_t lesson_stamp(double now);

// {"h":…,"rows":[[y,channel],…],"w":…,"x":…} for the picture's width and the
// reading: h stops 80 rows below the last row (or at 80 with no rows) and at
// the picture's height; kind 7 rows have no channel and are left out.
std::string lesson_header(const Picture& picture, const domain::localnet::ColumnReading& reading);

// Writes the lesson sealed as "{kind}-{stamp}.lesson", then deletes the
// oldest of that kind while more than kLessonsKept remain. Never fails to its
// caller: a folder or file that can't be written is skipped silently.
void save_lesson_at(const fs::path& folder, std::string_view kind, const Picture& picture,
                    const domain::localnet::ColumnReading& reading, uint64_t stamp);
void save_lesson(const fs::path& folder, std::string_view kind, const Picture& picture,
                 const domain::localnet::ColumnReading& reading, double now);

// The folder's ".lesson" files, oldest first by the number after the name's
// last "-" (a name without a readable one sorts first); stable. Empty when
// the folder can't be read.
std::vector<fs::path> list_lessons(const fs::path& folder);
// Those whose file name begins with the kind and "-".
std::vector<fs::path> lessons_of_kind(const std::vector<fs::path>& paths, std::string_view kind);

// The lesson's picture and reading (strength 0, anchored); none when the file
// can't be unsealed or its header or pixel count is off.
std::optional<std::pair<Picture, domain::localnet::ColumnReading>> read_lesson(const fs::path& path);
// What read_lesson does with the unsealed bytes.
std::optional<std::pair<Picture, domain::localnet::ColumnReading>> parse_lesson(std::string_view bytes);

// Each readable lesson made into a sample with the model, in path order.
std::vector<domain::localnet::LessonSample> lesson_samples(const std::vector<fs::path>& paths,
                                                           const domain::localnet::LocalNet& model);

}  // namespace vantrel::app
