# The Inter font at the three weights the style sheet uses (400, 500, and 600 that
# also serves 700), made into woff2 from Debian's fonts-inter at build time, and
# the font's licence text beside them. The files land in generated/assets/fonts/,
# which the asset embedding picks up; VANTREL_EXTRA_ASSET_DEPENDS orders it after them.
set(VANTREL_INTER_DIR /usr/share/fonts/opentype/inter CACHE PATH "Debian's Inter font files (fonts-inter)")
set(VANTREL_INTER_COPYRIGHT /usr/share/doc/fonts-inter/copyright CACHE FILEPATH "Debian's copyright file of fonts-inter")
find_program(WOFF2_COMPRESS woff2_compress)
if(NOT WOFF2_COMPRESS OR NOT EXISTS ${VANTREL_INTER_DIR}/Inter-Regular.otf OR NOT EXISTS ${VANTREL_INTER_COPYRIGHT})
  message(FATAL_ERROR "The Inter font or woff2_compress is missing: run scripts/setup (Debian packages fonts-inter, woff2)")
endif()

set(font_out ${CMAKE_BINARY_DIR}/generated/assets/fonts)
# woff2_compress writes beside its input, so it works on copies outside the embedded folder.
set(font_work ${CMAKE_BINARY_DIR}/generated/font-work)
set(VANTREL_EXTRA_ASSET_DEPENDS)
foreach(pair "400;Regular" "500;Medium" "600;SemiBold")
  list(GET pair 0 weight)
  list(GET pair 1 style)
  set(src ${VANTREL_INTER_DIR}/Inter-${style}.otf)
  set(out ${font_out}/inter-${weight}.woff2)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${font_work} ${font_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${font_work}/inter-${weight}.otf
    COMMAND ${WOFF2_COMPRESS} ${font_work}/inter-${weight}.otf
    COMMAND ${CMAKE_COMMAND} -E rename ${font_work}/inter-${weight}.woff2 ${out}
    DEPENDS ${src}
    COMMENT "Making inter-${weight}.woff2"
    VERBATIM)
  list(APPEND VANTREL_EXTRA_ASSET_DEPENDS ${out})
endforeach()

add_custom_command(
  OUTPUT ${font_out}/OFL.txt
  COMMAND ${CMAKE_COMMAND} -DIN=${VANTREL_INTER_COPYRIGHT} -DOUT=${font_out}/OFL.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/font_licence.cmake
  DEPENDS ${VANTREL_INTER_COPYRIGHT} ${CMAKE_SOURCE_DIR}/cmake/font_licence.cmake
  COMMENT "Writing the Inter font licence"
  VERBATIM)
list(APPEND VANTREL_EXTRA_ASSET_DEPENDS ${font_out}/OFL.txt)
