cmake_minimum_required(VERSION 3.25)
# Fails when a source includes a room above its own. The rooms, lowest first:
# base, platform, core, domain, app (the console program in app/bin sits on top
# of app). domain may use base alone; core and domain know nothing of each other.
# Inside app, the server, the page kit and the shell are what the features build
# on: they include none of the feature folders, whose wiring lives in app/bin.
# Run by CTest: cmake -DROOT=<source dir> -P check_rooms.cmake
set(allowed_base     base)
set(allowed_platform base platform)
set(allowed_core     base platform core)
set(allowed_domain   base domain)
set(allowed_app      base platform core domain app)
set(app_below_features server pagekit shell)

set(problems "")
foreach(room base platform core domain app)
  file(GLOB_RECURSE files ${ROOT}/${room}/*.hpp ${ROOT}/${room}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH rel ${ROOT} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      string(REGEX MATCH "^[a-z]+" target_room "${target}")
      if(NOT target_room MATCHES "^(base|platform|core|domain|app|tests)$")
        continue()
      endif()
      set(ok FALSE)
      if(target_room IN_LIST allowed_${room})
        set(ok TRUE)
      endif()
      # Only the console program itself reaches into app/bin, and the desktop
      # program's start-up for the wiring both programs serve.
      if(target MATCHES "^app/bin/" AND NOT rel MATCHES "^app/bin/"
         AND NOT (rel MATCHES "^app/desktop/" AND target MATCHES "^app/bin/wiring[a-z_]*\\.hpp$"))
        set(ok FALSE)
      endif()
      string(REGEX MATCH "^app/([a-z_]+)/" from_app "${rel}")
      if(from_app AND CMAKE_MATCH_1 IN_LIST app_below_features)
        string(REGEX MATCH "^app/([a-z_]+)/" to_app "${target}")
        if(to_app AND NOT CMAKE_MATCH_1 IN_LIST app_below_features)
          set(ok FALSE)
        endif()
      endif()
      if(target_room STREQUAL "tests")
        set(ok FALSE)
      endif()
      if(NOT ok)
        string(APPEND problems "  ${rel} includes ${target}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that point up the rooms:\n${problems}")
endif()
message(STATUS "Every include points down the rooms.")
