#include "app/scanwatch/scan_tables.hpp"

#include "app/localwatch/watch_desk.hpp"
#include "app/scanwatch/scan_clock.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/storage/logger.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

constexpr std::string_view kLog = "vantrel::scanwatch";

// A value kept once its source gave one that isn't empty; until then each use
// makes at most one try a minute and the others get `empty`. The try reads
// outside the lock, so a slow static-data query holds up no other reader; the
// first value kept stays.
template <class T>
class KeptOnceFilled {
public:
    template <class Build>
    const T& get(Build build) {
        if (const T* kept = kept_.load(std::memory_order_acquire)) return *kept;
        {
            std::lock_guard lock(mutex_);
            const double now = watch_mono();
            if (last_try_ && whole_seconds(now, *last_try_) < kTableRetrySeconds) return empty_;
            last_try_ = now;
        }
        std::optional<T> built = build();
        if (!built) return empty_;
        std::lock_guard lock(mutex_);
        if (!store_) {
            store_ = std::make_unique<T>(std::move(*built));
            kept_.store(store_.get(), std::memory_order_release);
        }
        return *store_;
    }

    void reset() {
        std::lock_guard lock(mutex_);
        kept_.store(nullptr);
        store_.reset();
        last_try_.reset();
    }

private:
    std::atomic<const T*> kept_{nullptr};
    std::mutex mutex_;
    std::unique_ptr<T> store_;
    std::optional<double> last_try_;
    const T empty_{};
};

// Readers may still hold them while statics go at the end of the process.
KeptOnceFilled<SpaceTypeIndex>& space_types() {
    static auto* kept = new KeptOnceFilled<SpaceTypeIndex>;
    return *kept;
}
KeptOnceFilled<std::vector<std::string>>& dungeons() {
    static auto* kept = new KeptOnceFilled<std::vector<std::string>>;
    return *kept;
}

struct IdReaderSlot {
    std::once_flag loaded;
    std::optional<IdNet> model;
};
IdReaderSlot& id_reader_slot() {
    static auto* slot = new IdReaderSlot;
    return *slot;
}

std::optional<IdNet> read_id_model(std::span<const uint8_t> bytes) {
    auto model = domain::localnet::parse_id_model(bytes);
    if (!model) {
        core::log_error(kLog, "scanner watch: {}", model.error().text);
        return std::nullopt;
    }
    return std::move(*model);
}

}  // namespace

const SpaceTypeIndex& shared_space_type_index() {
    return space_types().get([]() -> std::optional<SpaceTypeIndex> {
        SpaceTypeIndex index = domain::scan::build_space_type_index(core::space_types_list());
        if (index.plain.size() == 0) return std::nullopt;
        return index;
    });
}

const std::vector<std::string>& shared_dungeon_names() {
    return dungeons().get([]() -> std::optional<std::vector<std::string>> {
        std::vector<std::string> names = core::dungeon_names();
        if (names.empty()) return std::nullopt;
        return names;
    });
}

const IdNet* shared_id_reader() {
    IdReaderSlot& slot = id_reader_slot();
    std::call_once(slot.loaded, [&] {
        slot.model = read_id_model(domain::localnet::builtin_model_bytes(domain::localnet::kBuiltinIdModel));
    });
    return slot.model ? &*slot.model : nullptr;
}

void reset_scan_tables_for_tests() {
    space_types().reset();
    dungeons().reset();
}

void reload_id_reader_for_tests(std::span<const uint8_t> model) {
    IdReaderSlot& slot = id_reader_slot();
    std::call_once(slot.loaded, [] {});
    slot.model = read_id_model(model);
}

}  // namespace vantrel::app
