# Runs quib_fontmaker into OUTPUT and fails unless it equals COMMITTED.
execute_process(COMMAND ${TOOL} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quib_fontmaker failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} differs from ${COMMITTED}: remake it with "
    "tools/make-assets.sh (or quib_fontmaker ${COMMITTED}) and commit it")
endif()
