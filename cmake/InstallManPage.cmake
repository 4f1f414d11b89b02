# Installs one manual page made by help2man, finished for where it is
# installed: @PREFIX@ in its FILES section becomes the install prefix (/usr
# in the package, whatever --prefix gives otherwise), and the page is
# compressed as Debian keeps them (gzip -9, no name or time stamp inside).
# Run by `cmake --install` and CPack with QUIB_MAN_PAGE (the page as built)
# and QUIB_MAN_DIR (the folder under the prefix) set; a page that was not
# built (no help2man) is skipped.
if(NOT EXISTS "${QUIB_MAN_PAGE}")
  return()
endif()
file(READ "${QUIB_MAN_PAGE}" page)
# A hyphen in roff text is written \-.
string(REPLACE "-" "\\-" prefix "${CMAKE_INSTALL_PREFIX}")
string(REPLACE "@PREFIX@" "${prefix}" page "${page}")
get_filename_component(name "${QUIB_MAN_PAGE}" NAME)
set(staged "${QUIB_MAN_PAGE}.installed/${name}")
file(WRITE "${staged}" "${page}")
execute_process(COMMAND gzip -9nf "${staged}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${staged}")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUIB_MAN_DIR}" TYPE FILE FILES "${staged}.gz")
