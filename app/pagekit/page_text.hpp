// What the page kit reads in a page's HTML: the markers a renderer may put
// anywhere in it, and the fingerprint that tells two renders' content apart.
// The snapshot cache, the loader and kept renders ask; pages of hundreds of
// kilobytes go through them on every request.
#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::app {

// Markers a renderer may put anywhere in its HTML.
inline constexpr std::string_view kWaitingMarker = "<!--waiting-->";   // data still being fetched
inline constexpr std::string_view kLoadingMarker = "<!--loading-->";   // placeholder that reloads itself
inline constexpr std::string_view kKeepMarker = "<!--keep-->";         // store even though it rendered fast

// Whether the HTML holds the marker anywhere; quick over pages of hundreds of
// kilobytes, where most bytes are a tag's "<".
bool has_page_marker(std::string_view html, std::string_view marker);

// A stamp of the HTML that ignores elapsed-time figures ("5 min ago", "2h").
uint64_t page_fingerprint(std::string_view html);

}  // namespace vantrel::app
