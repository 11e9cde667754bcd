// Query strings: the untyped map, the typed /snap/fresh record and path text.
#include "app/pagekit/forms.hpp"
#include "base/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vantrel::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const QueryMap map = query_map(query);
    const FormPairs pairs = parse_urlencoded(query);
    if (map.size() > pairs.size()) std::abort();
    for (const auto& [name, value] : pairs) {
        auto it = map.find(name);
        if (it == map.end()) std::abort();   // every name is in the map
    }
    if (!pairs.empty() && map.at(pairs.back().first) != pairs.back().second) std::abort();   // the last one wins
    if (auto rec = read_query<SnapFreshQuery>(query); !rec && !rec.error().is_http(400)) std::abort();
    if (!vantrel::is_valid_utf8(percent_decode(query))) std::abort();
    return 0;
}
