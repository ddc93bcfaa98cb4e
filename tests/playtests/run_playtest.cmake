# Runs one playtest: NAME.play, then NAME.2.play, NAME.3.play ... if present,
# each as a separate run of the game program on one fresh store file, the way
# a player starts the game again.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{XDG_STATE_HOME} ${WORK}/state)  # the game's log files stay in the build tree
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(scripts ${SCRIPT})
foreach(i RANGE 2 9)
  if(EXISTS ${dir}/${name}.${i}.play)
    list(APPEND scripts ${dir}/${name}.${i}.play)
  endif()
endforeach()
foreach(s ${scripts})
  execute_process(COMMAND ${BIN} --quiet --content ${CONTENT} --store ${WORK}/progress.db --script ${s}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "playtest ${s} failed (${rc}):\n${err}")
  endif()
endforeach()
