# Script mode: the font's licence text (OFL.txt) from Debian's copyright file of
# fonts-inter: its copyright line and the SIL Open Font License 1.1 paragraph,
# unfolded from the Debian form (one leading space per line, " ." for a blank line).
file(STRINGS ${IN} lines ENCODING UTF-8)
set(copyright "")
set(body "")
set(in_ofl FALSE)
foreach(line IN LISTS lines)
  if(copyright STREQUAL "" AND line MATCHES "^Copyright: (.*The Inter Project Authors.*)$")
    set(copyright "${CMAKE_MATCH_1}")
  endif()
  if(in_ofl)
    if(NOT line MATCHES "^ ")
      break()
    endif()
    if(line STREQUAL " .")
      string(APPEND body "\n")
    else()
      string(SUBSTRING "${line}" 1 -1 text)
      string(APPEND body "${text}\n")
    endif()
  elseif(line STREQUAL "License: OFL-1.1")
    set(in_ofl TRUE)
  endif()
endforeach()
if(copyright STREQUAL "" OR body STREQUAL "")
  message(FATAL_ERROR "${IN} does not hold the Inter copyright and its OFL-1.1 text")
endif()
set(rule "-----------------------------------------------------------")
file(WRITE ${OUT}.new
  "Copyright ${copyright}\n\n"
  "This Font Software is licensed under the SIL Open Font License, Version 1.1.\n"
  "This license is copied below.\n\n"
  "${rule}\nSIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n${rule}\n\n"
  "${body}")
file(RENAME ${OUT}.new ${OUT})
