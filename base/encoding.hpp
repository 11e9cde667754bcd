// Small byte-to-text encodings that several modules share: lower-case
// hexadecimal (keys, tokens) and percent-encoding of URL parts and forms.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// Appends two lower-case hexadecimal digits per byte.
void append_hex_lower(std::string& out, std::string_view bytes);
std::string hex_lower(std::string_view bytes);

// ASCII letters, digits and "-._~": the bytes a URL never needs to encode.
bool is_url_unreserved(unsigned char c);

// Appends the text with every byte that `keep` refuses written as "%XX" (upper case).
void append_percent_encoded(std::string& out, std::string_view text, bool (*keep)(unsigned char));

// Each byte but ASCII letters, digits and "-._~" as "%XX" (upper case); a space is %20.
std::string url_encode(std::string_view text);

// "key=value" pairs joined with "&" in their order, each side through url_encode:
// a space is "%20" and "~" stays. The login's authorize address and token request.
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace vantrel
