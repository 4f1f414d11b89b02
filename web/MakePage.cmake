# Writes one page from page.html with the asset package it loads (ASSETS).
file(READ "${IN}" text)
string(REPLACE "@ASSETS_SCRIPT@" "${ASSETS}" text "${text}")
file(WRITE "${OUT}" "${text}")
