/*
 * Points the configuration at a test contact and ESI base, empties the reply store and memory, and
 * collects log records until destruction.
 */
#include "tests/support/esi_temp_home.hpp"

#include "core/config.hpp"
#include "core/esi_store.hpp"
#include "core/reply_memory.hpp"

#include <fmt/format.h>

namespace vantrel::test {

namespace {

void forget_replies() {
    core::close_reply_store_for_tests();
    core::reply_memory().clear();
}

}  // namespace

EsiTempHome::EsiTempHome(const std::string& esi_base, const std::string& contact) {
    home_.set_env("EVE_CONTACT", contact);
    home_.set_env("VANTREL_ESI_BASE", esi_base);
    core::reset_config_for_tests();
    forget_replies();
    previous_sink_ = core::set_log_sink([this](core::Level level, std::string_view target, std::string_view msg) {
        // Records may come from several threads, so log_ is only touched under the mutex.
        std::lock_guard lock(log_mutex_);
        log_.push_back(fmt::format("{} {}: {}", core::level_name(level), target, msg));
    });
}

EsiTempHome::~EsiTempHome() {
    // The sink holds this object's pointer, so it must be replaced before log_ and its mutex are
    // destroyed.
    core::set_log_sink(previous_sink_);
    // Nothing of this home may outlive it: the next test opens its own files.
    forget_replies();
}

std::vector<std::string> EsiTempHome::log_lines() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

}  // namespace vantrel::test
