#include "platform/ocr_engine.hpp"

#include <fmt/format.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <exception>
#include <memory>
#include <mutex>

namespace vantrel::platform {

namespace {

using Engine = tesseract::TessBaseAPI;

// Tesseract's own messages go to standard error unless sent elsewhere; the
// failures below say what went wrong in their own words. The file they go to is
// one variable of the whole library, which every engine's messages read, even
// though it is set through an engine: it is set once, through the first engine
// before it starts, and never again while other engines may read it.
void quiet_library(Engine& first) {
    static std::once_flag once;
    std::call_once(once, [&] { first.SetVariable("debug_file", "/dev/null"); });
}

std::unique_ptr<Engine> new_engine() {
    auto engine = std::make_unique<Engine>();
    quiet_library(*engine);
    if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
    // Rows of names and table cells, not pages: one block of lines, read in order.
    engine->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return engine;
}

// Initialised engines not in use. Each is lent to one caller at a time and
// comes back when the recognition is done.
class EnginePool {
public:
    std::unique_ptr<Engine> take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto engine = std::move(idle_.back());
                idle_.pop_back();
                return engine;
            }
        }
        return new_engine();   // slow: outside the lock
    }
    void give_back(std::unique_ptr<Engine> engine) {
        engine->Clear();
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(engine));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Engine>> idle_;
};

EnginePool& pool() {
    static EnginePool instance;
    return instance;
}

Result<std::vector<RecognisedWord>> recognise_with(Engine& engine, std::span<const uint8_t> grey, int width,
                                                   int height) {
    // Tesseract splits each line's network over a team of OpenMP threads as wide
    // as the machine. Several readers at once, or a busy machine, leave those
    // teams' spinning threads starving one another (a read of a second took
    // minutes), so every recognition runs on its caller's thread alone: with no
    // active level allowed, each parallel region (even one naming its own team
    // size) is run by the thread that meets it.
    omp_set_max_active_levels(0);
    engine.SetImage(grey.data(), width, height, 1, width);
    // The pictures carry no resolution; without one Tesseract guesses and warns.
    engine.SetSourceResolution(300);
    if (engine.Recognize(nullptr) != 0) return std::unexpected(Error{"Tesseract couldn't recognise the picture"});
    std::vector<RecognisedWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (!it) return words;
    uint64_t line = 0;
    bool first = true;
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && !first) ++line;
        first = false;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
        words.push_back({text ? std::string(text.get()) : std::string(), static_cast<double>(left),
                         static_cast<double>(top), static_cast<double>(right - left),
                         static_cast<double>(bottom - top), line});
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

}  // namespace

std::string ocr_too_large_text(uint64_t width, uint64_t height) {
    return fmt::format("the picture is {}×{} pixels; Tesseract takes at most {} a side", width, height, kOcrMaxSide);
}

Result<std::vector<RecognisedWord>> recognise_grey(std::span<const uint8_t> grey, int width, int height) {
    if (width <= 0 || height <= 0) return std::unexpected(Error{"the picture has no pixels"});
    if (width > kOcrMaxSide || height > kOcrMaxSide)
        return std::unexpected(Error{ocr_too_large_text(static_cast<uint64_t>(width), static_cast<uint64_t>(height))});
    if (grey.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return std::unexpected(Error{"the picture's bytes are fewer than its size needs"});
    try {
        auto engine = pool().take();
        if (!engine)
            return std::unexpected(Error{"Tesseract couldn't load its English language data (tesseract-ocr-eng)"});
        auto words = recognise_with(*engine, grey, width, height);
        pool().give_back(std::move(engine));
        return words;
    } catch (const std::exception& e) {
        return std::unexpected(Error{fmt::format("Tesseract failed: {}", e.what())});
    }
}

}  // namespace vantrel::platform
