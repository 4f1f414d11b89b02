# The game preset (no tests, benchmarks or asset makers) configured into
# WORK_DIR and installed twice: after building the game alone, which installs
# the game without the tools, and after building it whole as ./run.sh does,
# which puts the tools where the README says and installs them with their
# manual pages.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P CheckGamePresetInstall.cmake
set(build ${WORK_DIR}/build-game)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake ${ARGN} failed:\n${out}")
  endif()
endfunction()

function(expect_files)
  foreach(path ${ARGN})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${path} is missing")
    endif()
  endforeach()
endfunction()

run(--preset game -S ${SOURCE_DIR} -B ${build})
run(--build ${build} --target quib_game -j2)
run(--install ${build} --prefix ${WORK_DIR}/game-alone)
expect_files(${WORK_DIR}/game-alone/games/quib-game
             ${WORK_DIR}/game-alone/lib/games/quib-game/quib_game)

run(--build ${build} -j2)
set(prefix ${WORK_DIR}/whole)
run(--install ${build} --prefix ${prefix})
expect_files(${build}/tools/quib-check/quib-check ${build}/tools/quib-view/quib-view
             ${build}/tools/quib-render/quib-render ${build}/tools/quib-import/quib-import
             ${prefix}/games/quib-game ${prefix}/lib/games/quib-game/quib_game
             ${prefix}/bin/quib-check ${prefix}/bin/quib-view ${prefix}/bin/quib-render
             ${prefix}/bin/quib-import ${prefix}/share/man/man1/quib-import.1.gz
             ${prefix}/share/man/man6/quib-game.6.gz ${prefix}/share/man/man1/quib-check.1.gz
             ${prefix}/share/games/quib-game/images/animation/QuibBreath1.txt)
file(REMOVE_RECURSE ${WORK_DIR})
