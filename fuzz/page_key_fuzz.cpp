// Page keys: whatever text arrives in /snap/fresh's `key`, and keys made from
// any request, which must read back to that very request.
#include "app/pagekit/page_key.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel::app;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Splits the input at NUL bytes: page, tab, then names and values in turn.
std::vector<std::string> fields_of(std::string_view s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\0') out.emplace_back();
        else out.back().push_back(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any text as a key.
    auto parsed = split_page_key(text);
    (void)visit_worth_recording(text);
    (void)warmable_page(text);
    if (background_renderable_key(text)) {
        check(parsed.has_value());
        std::optional<std::string_view> tab;
        if (parsed->tab) tab = *parsed->tab;
        auto again = page_snapshot_key(parsed->page, parsed->character_id, tab, parsed->query);
        check(again && *again == text);
    }
    check(page_key_unescape(page_key_escape(text)) == text);

    // Any request as a key, read back.
    auto f = fields_of(text);
    if (f[0].find('|') != std::string::npos) return 0;   // page ids never hold one
    PageRequest want;
    want.page = f[0];
    if (f.size() > 1 && !f[1].empty()) want.tab = f[1];
    if (size > 0) want.character_id = data[0] % 3 == 0 ? std::nullopt : std::optional<int64_t>(int64_t(data[0]) - 100);
    if (want.character_id == 0) want.character_id.reset();
    for (size_t i = 2; i + 1 < f.size(); i += 2) want.query.insert_or_assign(f[i], f[i + 1]);
    want.query.erase("k");
    std::optional<std::string_view> tab;
    if (want.tab) tab = *want.tab;
    auto key = page_snapshot_key(want.page, want.character_id, tab, want.query);
    if (!key) return 0;
    auto got = split_page_key(*key);
    check(got.has_value());
    check(got->page == want.page && got->character_id == want.character_id && got->tab == want.tab &&
          got->query == want.query);
    return 0;
}
