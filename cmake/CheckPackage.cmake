# Makes the .deb with CPack in BINARY_DIR and checks that it holds the game,
# its launcher, assets, tools, desktop entry and icon under /usr.
execute_process(COMMAND ${CPACK} -G DEB -B ${BINARY_DIR}/package-test
                WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()
file(GLOB debs ${BINARY_DIR}/package-test/quib-game_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${debs}")
endif()
foreach(path ./usr/bin/quib-game ./usr/bin/quib-view ./usr/bin/quib-render
        ./usr/lib/quib-game/quib_game ./usr/share/quib-game/Images/background.png
        ./usr/share/quib-game/images/animation/QuibBreath1.txt
        ./usr/share/applications/quib-game.desktop
        ./usr/share/icons/hicolor/64x64/apps/quib-game.png)
  string(FIND "${listing}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${path} is not in the package:\n${listing}")
  endif()
endforeach()
if(NOT depends MATCHES "libsdl2-2.0-0" OR NOT depends MATCHES "libglew")
  message(FATAL_ERROR "the package does not depend on SDL2 and GLEW: ${depends}")
endif()
