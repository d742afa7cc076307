# The man page renders without a warning: by groff with all warnings on,
# and by mandoc's checker where it is installed.
execute_process(COMMAND groff -ww -man -Tutf8 -z "${PAGE}" ERROR_VARIABLE warnings RESULT_VARIABLE failed)
if(NOT failed EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff (${failed}): ${warnings}")
endif()
find_program(MANDOC mandoc)
if(MANDOC)
  execute_process(COMMAND "${MANDOC}" -Tlint "${PAGE}" OUTPUT_VARIABLE warnings ERROR_VARIABLE warnings
    RESULT_VARIABLE failed)
  if(NOT failed EQUAL 0)
    message(FATAL_ERROR "mandoc: ${warnings}")
  endif()
endif()
