# Installing the game where Debian puts games, the animator tools, their
# manual pages, a desktop entry, an icon and the package's documents; `cpack`
# wraps the same into a .deb. Under PREFIX (/usr for the package):
#
#   games/quib-game                       launcher (the desktop entry runs it)
#   lib/games/quib-game/quib_game         the game, started in share/games/quib-game
#   share/games/quib-game/                Images/, images/ (the game's working folder)
#   bin/quib-check, quib-view, quib-render, quib-import  animator tools, those that were built
#   share/man/man6/quib-game.6.gz, share/man/man1/quib-*.1.gz
#   share/applications/quib-game.desktop
#   share/icons/hicolor/64x64/apps/quib-game.png
#   share/doc/quib-game/copyright, changelog.Debian.gz, animation-format.md
#
# The tools and the generated files are installed only where they were built
# (a build of the game target alone still installs); `cmake --build` of any
# preset builds them all.
include(GNUInstallDirs)

set(QUIB_GAMES_BINDIR games)
set(QUIB_GAME_LIBDIR lib/games/quib-game)
set(QUIB_GAME_DATADIR ${CMAKE_INSTALL_DATADIR}/games/quib-game)
set(QUIB_GAME_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quib-game)
set(QUIB_PROGRAMS quib_game quib-check quib-view quib-render quib-import)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's hardening (dpkg-buildflags) for the code the package ships, where
# the optimiser runs: libc calls checked against the buffer sizes the
# compiler knows, and every symbol bound at start-up (relocations read-only).
# The tests and the debug builds keep the plain flags.
foreach(library ${QUIB_LAYERS} quib_atomic_file quib_animtools quib_check_lib quib_figure_file
        quib_import_lib ${QUIB_PROGRAMS})
  target_compile_definitions(${library} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endforeach()
foreach(program ${QUIB_PROGRAMS})
  target_link_options(${program} PRIVATE -Wl,-z,relro,-z,now)
endforeach()

# Every program answers --version with the project's version.
foreach(program ${QUIB_PROGRAMS})
  target_compile_definitions(${program} PRIVATE QUIB_VERSION="${PROJECT_VERSION}")
endforeach()
# The viewer takes its font from the installed game data, found from its own folder.
target_compile_definitions(quib-view PRIVATE
  QUIB_INSTALLED_DATA_FROM_BIN="../${QUIB_GAME_DATADIR}/")

install(TARGETS quib_game RUNTIME DESTINATION ${QUIB_GAME_LIBDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/quib-game.sh DESTINATION ${QUIB_GAMES_BINDIR}
        RENAME quib-game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${QUIB_GAME_DATADIR})
foreach(tool quib-check quib-view quib-render quib-import)
  install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quib-game.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# One icon for the desktop and the game's window (the game loads it from its
# working folder).
install(FILES ${PROJECT_SOURCE_DIR}/assets/Images/quib-game.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${QUIB_GAME_DOCDIR})
# The animation file's reference, for whoever writes one with the tools.
install(FILES ${PROJECT_SOURCE_DIR}/docs/animation-format.md DESTINATION ${QUIB_GAME_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quib-game)

# Manual pages from each program's --help and --version (so they list the
# options the program has, and quib-view's keys), with the prose of
# packaging/man/NAME.h2m, and the package's changelog, compressed as Debian
# keeps them (gzip -9, no name or time stamp inside).
find_program(QUIB_HELP2MAN help2man)
find_program(QUIB_GZIP gzip)
set(QUIB_GENERATED_DOCS ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QUIB_GENERATED_DOCS})
set(generated)

add_custom_command(OUTPUT ${QUIB_GENERATED_DOCS}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${QUIB_GENERATED_DOCS}/changelog.Debian
  COMMAND ${QUIB_GZIP} -9nf ${QUIB_GENERATED_DOCS}/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
list(APPEND generated ${QUIB_GENERATED_DOCS}/changelog.Debian.gz)
install(FILES ${QUIB_GENERATED_DOCS}/changelog.Debian.gz DESTINATION ${QUIB_GAME_DOCDIR} OPTIONAL)

# Each entry: target|page name|section|one-line description.
set(QUIB_MAN_PAGES
  "quib_game|quib-game|6|walk a cut-out figure along a lake"
  "quib-check|quib-check|1|check animation files of QuibOpenGL Game"
  "quib-view|quib-view|1|play animation files of QuibOpenGL Game live"
  "quib-render|quib-render|1|draw frames of an animation of QuibOpenGL Game into PNG files"
  "quib-import|quib-import|1|turn a DragonBones JSON export into an animation file of QuibOpenGL Game")
if(QUIB_HELP2MAN)
  foreach(entry ${QUIB_MAN_PAGES})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 target)
    list(GET fields 1 page)
    list(GET fields 2 section)
    list(GET fields 3 summary)
    set(include ${PROJECT_SOURCE_DIR}/packaging/man/${page}.h2m)
    set(man ${QUIB_GENERATED_DOCS}/${page}.${section})
    # The page names installed files as @PREFIX@/...; InstallManPage.cmake
    # puts in the prefix it is installed under.
    add_custom_command(OUTPUT ${man}
      COMMAND ${QUIB_HELP2MAN} --no-info --section=${section} --name=${summary}
              --include=${include} --output=${man} $<TARGET_FILE:${target}>
      DEPENDS ${target} ${include}
      VERBATIM)
    list(APPEND generated ${man})
    install(CODE "set(QUIB_MAN_PAGE \"${man}\")
set(QUIB_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man${section}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/InstallManPage.cmake\")")
  endforeach()
else()
  message(STATUS "help2man not found: no manual pages (tools/install-deps.sh installs it)")
endif()
add_custom_target(quib_package_docs ALL DEPENDS ${generated})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib-game)
set(CPACK_PACKAGE_VENDOR "QuibOpenGL Game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 2D cut-out animation game, with tools for animators")
# The long description, as it is (CPack would escape the file's quotes as XML).
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "QuibOpenGL Game developers <quib-game@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Runtime libraries (SDL2, SDL2_image, GLEW, GL) found from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(QUIB_BUILD_TESTS)
  find_program(QUIB_LINTIAN lintian)
  add_test(NAME Package.DebHoldsTheGameAndTheTools
    COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION} -DLINTIAN=${QUIB_LINTIAN}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckPackage.cmake)
  set_tests_properties(Package.DebHoldsTheGameAndTheTools PROPERTIES
    LABELS package TIMEOUT 300 RESOURCE_LOCK quib_package)
  # The game preset built beside this build, the game alone and whole as
  # run.sh builds it, and installed each time (the sanitizer build leaves it
  # to the plain one).
  if(NOT QUIB_SANITIZE)
    add_test(NAME Package.GamePresetBuildInstallsTheGameAndTheTools
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/game-preset-test
        -P ${PROJECT_SOURCE_DIR}/cmake/CheckGamePresetInstall.cmake)
    set_tests_properties(Package.GamePresetBuildInstallsTheGameAndTheTools PROPERTIES
      LABELS package TIMEOUT 900 PROCESSORS 2)
  endif()
endif()
