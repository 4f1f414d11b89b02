# Runs quib-render twice into OUTPUT_DIR with ARGS (a ;-list, the output path
# given as @OUT@) and compares both results byte for byte with REFERENCE.
# With QUIB_UPDATE_GOLDEN set in the environment the reference is rewritten
# instead (check it by eye before committing).
foreach(run 1 2)
  set(out ${OUTPUT_DIR}/run${run}.png)
  file(REMOVE ${out})
  string(REPLACE "@OUT@" "${out}" args "${ARGS}")
  execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE printed
                  ERROR_VARIABLE printed)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "quib-render ${args} failed (${status}): ${printed}")
  endif()
  if(DEFINED ENV{QUIB_UPDATE_GOLDEN} AND run EQUAL 1)
    file(COPY_FILE ${out} ${REFERENCE})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out} ${REFERENCE}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "run ${run}: ${out} differs from ${REFERENCE}")
  endif()
endforeach()
