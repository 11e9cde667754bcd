// Opens an address in the user's default browser (xdg-open, started without a shell).
#pragma once
#include "base/result.hpp"

#include <string_view>

namespace vantrel::platform {

Status open_in_browser(std::string_view url);

}  // namespace vantrel::platform
