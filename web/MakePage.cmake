# Writes one page from page.html: the folder of the game's files seen from the
# page (GAME_DIR, ending in /), the asset package it loads (ASSETS, the name of
# its .js and .data without the extension) and the size in bytes of each file
# the page downloads (WASM, JS, DATA, LOADER: their paths in the build), so
# its progress bar knows the totals before the first byte arrives.
cmake_policy(SET CMP0053 NEW)
file(READ "${IN}" text)
get_filename_component(assetsName "${ASSETS}" NAME)
set(sizes "")
foreach(entry "quib.wasm=${WASM}" "quib.js=${JS}" "${assetsName}.data=${DATA}"
              "${assetsName}.js=${LOADER}")
  string(FIND "${entry}" "=" cut)
  string(SUBSTRING "${entry}" 0 ${cut} name)
  math(EXPR cut "${cut} + 1")
  string(SUBSTRING "${entry}" ${cut} -1 file)
  file(SIZE "${file}" size)
  if(sizes)
    string(APPEND sizes ", ")
  endif()
  string(APPEND sizes "\"${name}\": ${size}")
endforeach()
string(REPLACE "@GAME_DIR@" "${GAME_DIR}" text "${text}")
string(REPLACE "@ASSETS@" "${ASSETS}" text "${text}")
string(REPLACE "@SIZES@" "{ ${sizes} }" text "${text}")
file(WRITE "${OUT}" "${text}")
