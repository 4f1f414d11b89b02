# Makes the .deb with CPack in BINARY_DIR and checks it: it holds the game
# where Debian puts games, its launcher, assets, tools, manual pages, desktop
# entry, icon, documents and the format reference under /usr, its manual
# pages naming the files there; lintian finds no error or warning in
# it (the deliberate exceptions are in packaging/lintian-overrides); its
# changelog is for the package's version; and, unpacked, the launcher and
# every tool answer --version with that version.
#   cmake -DCPACK=... -DBINARY_DIR=... -DVERSION=... -DLINTIAN=... -P CheckPackage.cmake
# A package left by an earlier build (another version) would be counted too.
file(REMOVE_RECURSE ${BINARY_DIR}/package-test)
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
execute_process(COMMAND dpkg-deb -f ${debs} Version OUTPUT_VARIABLE package_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${debs}")
endif()
foreach(path ./usr/games/quib-game ./usr/lib/games/quib-game/quib_game
        ./usr/bin/quib-check ./usr/bin/quib-view ./usr/bin/quib-render ./usr/bin/quib-import
        ./usr/share/games/quib-game/Images/background.png
        ./usr/share/games/quib-game/Images/quib-game.png
        ./usr/share/games/quib-game/images/animation/QuibBreath1.txt
        ./usr/share/man/man6/quib-game.6.gz ./usr/share/man/man1/quib-check.1.gz
        ./usr/share/man/man1/quib-view.1.gz ./usr/share/man/man1/quib-render.1.gz
        ./usr/share/man/man1/quib-import.1.gz
        ./usr/share/doc/quib-game/copyright ./usr/share/doc/quib-game/changelog.Debian.gz
        ./usr/share/doc/quib-game/animation-format.md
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
if(NOT package_version STREQUAL "${VERSION}-1")
  message(FATAL_ERROR "the package's version is '${package_version}', not ${VERSION}-1")
endif()

if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (tools/install-deps.sh installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian (status ${status}):\n${out}${err}")
endif()

# The unpacked package: its changelog, desktop entry and programs.
set(root ${BINARY_DIR}/package-test/root)
file(REMOVE_RECURSE ${root})
execute_process(COMMAND dpkg-deb -x ${debs} ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot unpack ${debs}")
endif()
execute_process(COMMAND gzip -dc ${root}/usr/share/doc/quib-game/changelog.Debian.gz
                OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^quib-game \\(${package_version}\\) ")
  message(FATAL_ERROR "the changelog's first entry is not for ${package_version}:\n${changelog}")
endif()
# The manual pages name the files where the package puts them.
execute_process(COMMAND gzip -dc ${root}/usr/share/man/man1/quib-check.1.gz OUTPUT_VARIABLE page)
foreach(file "/usr/share/games/quib\\-game/images/animation/QuibBreath1.txt"
        "/usr/share/doc/quib\\-game/animation\\-format.md")
  string(FIND "${page}" ".I ${file}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "quib-check(1) does not name ${file}:\n${page}")
  endif()
endforeach()
file(READ ${root}/usr/share/applications/quib-game.desktop desktop)
foreach(line "Exec=quib-game --from-desktop" "StartupWMClass=quib-game" "Icon=quib-game")
  string(FIND "${desktop}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry has no line ${line}:\n${desktop}")
  endif()
endforeach()
foreach(program games/quib-game bin/quib-check bin/quib-view bin/quib-render bin/quib-import)
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${root}/usr/${program} --version RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${name} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version gave status ${status} and '${out}${err}'")
  endif()
endforeach()
