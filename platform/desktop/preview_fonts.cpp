/*
 * Builds a Pango font map over a fontconfig configuration of its own, so the process's default one
 * is left as it is. Each compiled-in font is checked with FreeType, written to a file in memory
 * and added to that configuration by path, before the map is given the configuration. A font that
 * fails at any step is counted in missing_ and construction goes on. The four faces name only
 * family, weight and size; fontconfig's matching picks the file, which file_for reports.
 */
#include "platform/desktop/preview_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

constexpr std::string_view kFontFiles[] = {"Inter-Regular.otf", "Inter-SemiBold.otf"};

std::optional<std::string_view> font_bytes(std::string_view name) {
    for (const auto& a : desk_assets::all())
        if (a.name == name) return a.bytes;
    return std::nullopt;
}

// A trial opening only: the face is closed again at once. Bytes FreeType can't parse then count as
// a missing font and never reach fontconfig.
bool readable_by_freetype(std::string_view bytes) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    const bool ok = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                       static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Fontconfig and HarfBuzz open fonts by path: a file in memory of its own,
// open for the rest of the process, gives them one without touching a disk.
std::optional<std::string> memory_file(std::string_view name, std::string_view bytes) {
    // Close-on-exec keeps the descriptor out of programs this process starts.
    const int fd = ::memfd_create(std::string(name).c_str(), MFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than it was given, so the loop carries on from where it
        // stopped. A result of 0 counts as failure too, or the loop might never end.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        done += static_cast<size_t>(n);
    }
    // The descriptor stays open on success because the path lives only as long as it does. "self"
    // is whichever process opens the path, so it is of use inside this one alone.
    return fmt::format("/proc/self/fd/{}", fd);
}

// The system's fonts stay, for names Inter has no letters for, but an Inter of
// the system's never stands in for ours.
constexpr const char* kOnlyOurInter = R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <acceptfont><glob>/proc/self/fd/*</glob></acceptfont>
    <rejectfont><pattern><patelt name="family"><string>Inter</string></patelt></pattern></rejectfont>
  </selectfont>
</fontconfig>)";

FcConfig* load_config() {
    // Reads the configuration files without scanning for fonts, so the rules above can still be
    // added before FcConfigBuildFonts applies them to the scan. The caller owns the result.
    FcConfig* config = FcInitLoadConfig();
    if (!config) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kOnlyOurInter), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

PangoFontDescription* face(PangoWeight weight, int pixels) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, "Inter");
    pango_font_description_set_weight(d, weight);
    // An absolute size is in pixels, not points, so the context's resolution doesn't change it;
    // Pango counts 1024 units to the pixel, making 12 pixels 12288.
    pango_font_description_set_absolute_size(d, pixels * PANGO_SCALE);
    return d;
}

}  // namespace

PreviewFonts::PreviewFonts() {
    FcConfig* config = load_config();
    for (std::string_view file : kFontFiles) {
        const auto bytes = font_bytes(file);
        std::optional<std::string> path;
        if (bytes && readable_by_freetype(*bytes)) path = memory_file(file, *bytes);
        // Without a configuration neither font can be added, so both count and missing() gives 2.
        if (!path || !config ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path->c_str())))
            ++missing_;
    }
    // The FreeType kind is asked for because only a fontconfig-based map accepts a configuration,
    // which the next line checks.
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map_ && config && PANGO_IS_FC_FONT_MAP(map_)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
    // The map holds its own reference to the configuration, so this one can go.
    if (config) FcConfigDestroy(config);
    name_ = face(PANGO_WEIGHT_SEMIBOLD, 12);
    name_small_ = face(PANGO_WEIGHT_SEMIBOLD, 11);
    detail_ = face(PANGO_WEIGHT_NORMAL, 12);
    detail_small_ = face(PANGO_WEIGHT_NORMAL, 11);
}

PreviewFonts::~PreviewFonts() {
    for (auto* d : {name_, name_small_, detail_, detail_small_})
        if (d) pango_font_description_free(d);
    if (map_) g_object_unref(map_);
}

std::string PreviewFonts::file_for(const PangoFontDescription* description) const {
    if (!map_) return {};
    PangoContext* context = pango_font_map_create_context(map_);
    PangoFont* font = pango_font_map_load_font(map_, context, description);
    std::string out;
    if (font && PANGO_IS_FC_FONT(font)) {
        // The pattern belongs to the font, and the file name to the pattern, so the name is copied
        // out before the font is released.
        FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
        FcChar8* file = nullptr;
        if (pattern && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file)
            out = reinterpret_cast<const char*>(file);
    }
    if (font) g_object_unref(font);
    g_object_unref(context);
    return out;
}

}  // namespace vantrel::platform
