// The previews' fonts: Inter and Inter SemiBold compiled into the desktop
// program, read from memory through FreeType and offered to Pango (through
// fontconfig, as files that live only in memory), with the four faces the
// previews draw with: the name at 12 and 11 pixels and the details at 12 and
// 11. One set per connection that draws previews.
#pragma once
#include "base/assets.hpp"

#include <memory>
#include <span>
#include <string>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoFontDescription PangoFontDescription;

namespace vantrel::platform {

namespace desk_assets {
// The files compiled into the desktop program alone ("Inter-Regular.otf", "Inter-SemiBold.otf").
std::span<const assets::Asset> all();
}  // namespace desk_assets

class PreviewFonts {
public:
    PreviewFonts();
    ~PreviewFonts();
    PreviewFonts(const PreviewFonts&) = delete;
    PreviewFonts& operator=(const PreviewFonts&) = delete;

    // How many of the two fonts could not be loaded; Pango substitutes a font for those.
    int missing() const { return missing_; }

    PangoFontMap* font_map() const { return map_; }
    const PangoFontDescription* name(bool small) const { return small ? name_small_ : name_; }
    const PangoFontDescription* detail(bool small) const { return small ? detail_small_ : detail_; }

    // The font file Pango draws that face from (tests: the compiled-in one).
    std::string file_for(const PangoFontDescription* face) const;

private:
    int missing_ = 0;
    PangoFontMap* map_ = nullptr;
    PangoFontDescription *name_ = nullptr, *name_small_ = nullptr, *detail_ = nullptr, *detail_small_ = nullptr;
};

}  // namespace vantrel::platform
