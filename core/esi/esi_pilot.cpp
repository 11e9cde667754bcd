#include "core/esi/esi_pilot.hpp"

#include "core/storage/config.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/token_refresh.hpp"

namespace vantrel::core {

namespace {

// An unreadable file, an absent pilot and one who must log in again all answer
// the same way: a page that must not wait has no business refreshing a login.
bool login_looks_usable(int64_t character_id) {
    auto records = read_characters_cached(config()->characters_file);
    if (!records) return false;
    auto it = (*records)->find(character_id);
    return it != (*records)->end() && !it->second.needs_relogin;
}

}  // namespace

std::expected<std::string, std::string> PilotToken::token() const {
    auto token = access_token_for(character_id_);
    if (!token) return std::unexpected(std::move(token.error().text));
    return std::move(*token);
}

EsiResult<EsiClient> esi_client_for_character(int64_t character_id) {
    if (track_allows_stale()) {
        if (!login_looks_usable(character_id))
            return std::unexpected(esi_failure_message("", std::string(kPilotNotLoggedInText)));
        auto client = TRY(esi_client_build(std::make_shared<PilotToken>(character_id)));
        client.character_id = character_id;
        return client;
    }
    auto token = access_token_for(character_id);
    if (!token) return std::unexpected(esi_failure_message("", std::move(token.error().text)));
    return esi_client_build(std::make_shared<HeldToken>(std::move(*token)));
}

EsiResult<EsiClient> esi_client_public() { return esi_client(); }

}  // namespace vantrel::core
