# Runs quib_scenemaker into OUT and compares every file it makes with the
# committed copy under ASSETS, and the flat form of the character it writes
# beside them with the committed FLAT. Fails naming each file that differs.
set(FILES
  Images/background.png
  images/CiderSheet.png
  images/animation/QuibBreath1.txt)

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} ${RIG} ${OUT} --flat ${OUT}/flat.txt RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quib_scenemaker failed (${rc})")
endif()

set(differing "")
foreach(f ${FILES})
  if(NOT EXISTS ${ASSETS}/${f})
    list(APPEND differing "${f} (not committed)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${ASSETS}/${f}
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing ${f})
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/flat.txt ${FLAT}
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  list(APPEND differing ${FLAT})
endif()

if(differing)
  string(REPLACE ";" ", " text "${differing}")
  message(FATAL_ERROR "Remade assets differ from the committed ones: ${text}. "
    "Run tools/make-assets.sh and commit the results.")
endif()
message(STATUS "All remade assets match the committed files")
