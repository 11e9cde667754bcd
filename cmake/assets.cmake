# Compiles files into the programs as byte arrays (g++ 12 has no #embed).

# vantrel_embed(OUT <source> ROOT <folder> NS <namespace> FILES <names under ROOT>
#               COMMENT <text> [EXTRA_DIR <folder>] [DEPENDS <more inputs>])
# writes <source>, whose NS::all() lists every file by its name under ROOT
# (and those under EXTRA_DIR, made at build time), made again when one changes.
function(vantrel_embed)
  cmake_parse_arguments(E "" "OUT;ROOT;NS;COMMENT;EXTRA_DIR" "FILES;DEPENDS" ${ARGN})
  set(inputs)
  foreach(f ${E_FILES})
    list(APPEND inputs ${E_ROOT}/${f})
  endforeach()
  set(extra)
  if(E_EXTRA_DIR)
    set(extra -DEXTRA_DIR=${E_EXTRA_DIR})
  endif()
  add_custom_command(
    OUTPUT ${E_OUT}
    COMMAND ${CMAKE_COMMAND} -DOUT=${E_OUT} -DROOT=${E_ROOT} "-DFILES=${E_FILES}" -DNS=${E_NS} ${extra}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake ${E_DEPENDS}
    COMMENT "${E_COMMENT}"
    VERBATIM)
endfunction()

# The files of assets/: each becomes an entry of vantrel::assets::find("name")
# (see base/assets.hpp).
file(GLOB_RECURSE VANTREL_ASSET_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER VANTREL_ASSET_FILES EXCLUDE REGEX "(^|/)\\.")
set(asset_out ${CMAKE_BINARY_DIR}/generated/assets_data.cpp)
vantrel_embed(OUT ${asset_out} ROOT ${CMAKE_SOURCE_DIR}/assets NS vantrel::assets FILES ${VANTREL_ASSET_FILES}
  EXTRA_DIR ${CMAKE_BINARY_DIR}/generated/assets DEPENDS ${VANTREL_EXTRA_ASSET_DEPENDS}
  COMMENT "Embedding assets")
add_library(vantrel_assets STATIC ${asset_out})
target_include_directories(vantrel_assets PUBLIC ${CMAKE_SOURCE_DIR})
