# Installing the game with its assets, a launcher that starts it from any
# folder, the animator tools, a desktop entry and an icon; `cpack` wraps the
# same into a .deb.
#
#   PREFIX/bin/quib-game                 launcher
#   PREFIX/bin/quib-view, quib-render    animator tools (and quib-check when built)
#   PREFIX/lib/quib-game/quib_game       the game, started in share/quib-game
#   PREFIX/share/quib-game/              Images/, images/ (the game's working folder)
#   PREFIX/share/applications/quib-game.desktop
#   PREFIX/share/icons/hicolor/64x64/apps/quib-game.png
include(GNUInstallDirs)

install(TARGETS quib_game RUNTIME DESTINATION lib/quib-game)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/quib-game.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME quib-game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quib-game)
foreach(tool quib-check quib-view quib-render)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quib-game.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quib-game.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib-game)
set(CPACK_PACKAGE_VENDOR "QuibOpenGL Game")
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small 2D cut-out animation demo game, with tools for animators")
set(CPACK_PACKAGE_CONTACT "QuibOpenGL Game developers <quib-game@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Runtime libraries (SDL2, SDL2_image, GLEW, GL) found from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(QUIB_BUILD_TESTS)
  add_test(NAME Package.DebHoldsTheGameAndTheTools
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckPackage.cmake)
  set_tests_properties(Package.DebHoldsTheGameAndTheTools PROPERTIES
    LABELS package TIMEOUT 300 RESOURCE_LOCK quib_package)
endif()
