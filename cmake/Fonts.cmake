# engine_fonts(OUTPUT_DIR dir FACE name FONT file [BOLD_FONT file] SIZES n...
#              [STYLES regular|bold|italic|bolditalic...] [RANGE A-B[,A-B]] [FAMILY]
#              STAMP_VAR var)
#   Runs our fontmaker at build time: "<dir>/<name>[ style] <n>.fnt" and its
#   page PNGs for every style and size (FAMILY: "<name>[ style].fnt" too).
#   The stamp file it leaves is put into var; make a target depend on it.
#   The rule runs in the top build folder, which exists before any rule
#   (the output folder does not: only some generators make it ahead of the
#   rule); fontmaker writes only inside its working directory's tree.
#   DejaVuFont is Debian's fonts-dejavu-core folder.
set(DejaVuFont /usr/share/fonts/truetype/dejavu)

function(engine_fonts)
  cmake_parse_arguments(F "FAMILY" "OUTPUT_DIR;FACE;FONT;BOLD_FONT;RANGE;STAMP_VAR" "SIZES;STYLES" ${ARGN})
  string(REPLACE ";" "," sizes "${F_SIZES}")
  set(command fontmaker --font ${F_FONT} --face ${F_FACE} --sizes ${sizes} --out ${F_OUTPUT_DIR})
  if(F_BOLD_FONT)
    list(APPEND command --bold-font ${F_BOLD_FONT})
  endif()
  if(F_STYLES)
    string(REPLACE ";" "," styles "${F_STYLES}")
    list(APPEND command --styles ${styles})
  endif()
  if(F_RANGE)
    list(APPEND command --range ${F_RANGE})
  endif()
  if(F_FAMILY)
    list(APPEND command --family)
  endif()
  string(MAKE_C_IDENTIFIER "${F_FACE}" stampName)
  set(stamp ${F_OUTPUT_DIR}/.${stampName}.fonts)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${F_OUTPUT_DIR}
    COMMAND ${command}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS fontmaker ${F_FONT} ${F_BOLD_FONT}
    COMMENT "Making the ${F_FACE} fonts"
    VERBATIM)
  set(${F_STAMP_VAR} ${stamp} PARENT_SCOPE)
endfunction()
