# The game program on a store it cannot save to: it runs, tells the player on
# stderr even with --quiet, and exits non-zero naming what was not saved.
execute_process(COMMAND ${BIN} --quiet --content ${CONTENT} --store /dev/null/cannot-be-a-folder/progress.db
                        --frames 30
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "exited 0 with progress not saved:\n${err}")
endif()
foreach(expected "progress is not being saved" "progress was not saved \\(.*\\): .*'SoundOnOrOff'")
  if(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "stderr lacks \"${expected}\":\n${err}")
  endif()
endforeach()
