# Packs the built demo content into the shipped game's folder (cmake -P).
#
#   -DCONTENT_DIR=<build/game> -DSHIP_DIR=<build/ship> -DLIST=<file of paths> -DVRAPACK=<vrapack>
#
# LIST names the content files, one path relative to CONTENT_DIR per line;
# a path ending in '/' names a folder whose files all go (but hidden ones).
# The start-up script (main.cs.dso) stays loose: the engine runs it before
# any archive is added. The other compiled scripts and the missions (which
# always run from their source) go into quorl_scripts.vra, everything else
# into quorl_data.vra. The run's own files in CONTENT_DIR (logs, saves,
# screenshots) are not content and are never packed.
file(STRINGS ${LIST} listed)
set(paths "")
foreach(path ${listed})
  if(path MATCHES "/$")
    file(GLOB_RECURSE found RELATIVE ${CONTENT_DIR} ${CONTENT_DIR}/${path}*)
    foreach(file ${found})
      if(NOT file MATCHES "(^|/)\\.")
        list(APPEND paths ${file})
      endif()
    endforeach()
  else()
    list(APPEND paths ${path})
  endif()
endforeach()
set(stage ${SHIP_DIR}/stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/scripts ${stage}/data)
foreach(path ${paths})
  if(path STREQUAL "main.cs.dso")
    file(COPY_FILE ${CONTENT_DIR}/${path} ${SHIP_DIR}/main.cs.dso ONLY_IF_DIFFERENT)
    continue()
  endif()
  if(path MATCHES "\\.(dso|mis)$")
    set(archive scripts)
  else()
    set(archive data)
  endif()
  get_filename_component(folder ${stage}/${archive}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${CONTENT_DIR}/${path} ${stage}/${archive}/${path})
endforeach()
foreach(archive scripts data)
  execute_process(COMMAND ${VRAPACK} pack ${stage}/${archive} ${SHIP_DIR}/quorl_${archive}.vra
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "packing quorl_${archive}.vra failed")
  endif()
endforeach()
file(REMOVE_RECURSE ${stage})
