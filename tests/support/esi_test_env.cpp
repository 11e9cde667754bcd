#include "tests/support/esi_test_env.hpp"

#include "core/config.hpp"
#include "core/esi_store.hpp"
#include "core/reply_memory.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <unistd.h>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

fs::path make_temp_root() {
    std::string templ = (fs::temp_directory_path() / "vantrel-esi-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
}

void reset_shared_state() {
    core::close_reply_store_for_tests();
    core::reply_memory().clear();
    core::reset_config_for_tests();
}

}  // namespace

EsiTestEnv::EsiTestEnv(std::optional<std::string> esi_base, std::string contact) : root_(make_temp_root()) {
    fs::create_directories(home());
    fs::create_directories(root_ / "xdg");
    ::setenv("VANTREL_HOME", home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    ::setenv("EVE_CONTACT", contact.c_str(), 1);
    if (esi_base)
        ::setenv("VANTREL_ESI_BASE", esi_base->c_str(), 1);
    else
        ::unsetenv("VANTREL_ESI_BASE");
    reset_shared_state();
    previous_sink_ = core::set_log_sink([this](core::Level level, std::string_view target, std::string_view msg) {
        std::lock_guard lock(log_mutex_);
        log_.push_back(fmt::format("{} {}: {}", core::level_name(level), target, msg));
    });
}

EsiTestEnv::~EsiTestEnv() {
    core::set_log_sink(previous_sink_);
    reset_shared_state();
    ::unsetenv("VANTREL_ESI_BASE");
    ::unsetenv("EVE_CONTACT");
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void EsiTestEnv::set_contact(const std::string& contact) {
    const core::CoreConfig now = core::config_copy();   // no read lock may be held while it is replaced
    core::set_access_settings(now.client_id, contact, now.callback_url);
}

std::vector<std::string> EsiTestEnv::log_lines() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

void EsiTestEnv::clear_log() {
    std::lock_guard lock(log_mutex_);
    log_.clear();
}

}  // namespace vantrel::test
