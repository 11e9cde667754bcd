# Compiles the files of assets/ into the program as byte arrays (g++ 12 has no #embed).
# Each file becomes an entry of vantrel::assets::find("name") (see generated/assets_data.hpp).
file(GLOB_RECURSE VANTREL_ASSET_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER VANTREL_ASSET_FILES EXCLUDE REGEX "(^|/)\\.")
set(asset_out ${CMAKE_BINARY_DIR}/generated/assets_data.cpp)
set(asset_inputs)
foreach(f ${VANTREL_ASSET_FILES})
  list(APPEND asset_inputs ${CMAKE_SOURCE_DIR}/assets/${f})
endforeach()
add_custom_command(
  OUTPUT ${asset_out}
  COMMAND ${CMAKE_COMMAND} -DOUT=${asset_out} -DROOT=${CMAKE_SOURCE_DIR}/assets
          "-DFILES=${VANTREL_ASSET_FILES}" -DEXTRA_DIR=${CMAKE_BINARY_DIR}/generated/assets
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  DEPENDS ${asset_inputs} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake ${VANTREL_EXTRA_ASSET_DEPENDS}
  COMMENT "Embedding assets"
  VERBATIM)
add_library(vantrel_assets STATIC ${asset_out})
target_include_directories(vantrel_assets PUBLIC ${CMAKE_SOURCE_DIR})
