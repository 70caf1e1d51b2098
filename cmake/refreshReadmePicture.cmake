# The README's picture of the battle, made by the game itself: the
# whole-episode script (game/tests/90-episode.cs) plays a copy of the built
# content on a private display, keeping only its battle frame, which is
# copied to PICTURE. Run as the target readme_battle_picture:
#   cmake -DCONTENT_DIR=... -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=... -DPICTURE=... -P refreshReadmePicture.cmake
foreach(variable CONTENT_DIR PROGRAM SOURCE_DIR WORK_DIR PICTURE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "refreshReadmePicture: ${variable} is not set")
  endif()
endforeach()

# A fresh copy of the content, which is also the run's home (its saves and
# logs stay there), and the session: the keep list, then the episode.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/session ${WORK_DIR}/tmp)
file(COPY ${CONTENT_DIR}/ DESTINATION ${WORK_DIR}/run)
file(REMOVE_RECURSE ${WORK_DIR}/run/testFrames)
file(WRITE ${WORK_DIR}/session/00-keep.cs "$episodeKeepFrames = \"episode-battle\";\n")
file(COPY ${SOURCE_DIR}/game/tests/90-episode.cs DESTINATION ${WORK_DIR}/session)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK_DIR}/run TMPDIR=${WORK_DIR}/tmp
          bash ${SOURCE_DIR}/tools/run-on-private-display.sh ${PROGRAM} -testScripts ${WORK_DIR}/session
  WORKING_DIRECTORY ${WORK_DIR}/run
  OUTPUT_FILE ${WORK_DIR}/episode.log
  ERROR_FILE ${WORK_DIR}/episode.log
  RESULT_VARIABLE status)
set(frame ${WORK_DIR}/run/testFrames/episode-battle.png)
if(NOT status EQUAL 0 OR NOT EXISTS ${frame})
  message(FATAL_ERROR "refreshReadmePicture: the episode did not pass (status ${status}); see ${WORK_DIR}/episode.log")
endif()
configure_file(${frame} ${PICTURE} COPYONLY)
message(STATUS "The battle picture is ${PICTURE}")
