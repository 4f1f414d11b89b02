# Writes one page from page.html: the folder of the game's files seen from the
# page (GAME_DIR, ending in /) and the asset package it loads (ASSETS,
# the name of its .js and .data without the extension).
cmake_policy(SET CMP0053 NEW)
file(READ "${IN}" text)
string(REPLACE "@GAME_DIR@" "${GAME_DIR}" text "${text}")
string(REPLACE "@ASSETS@" "${ASSETS}" text "${text}")
file(WRITE "${OUT}" "${text}")
