# The browser build's libraries, in place of the desktop's find_package calls:
# SDL2 and SDL2_image compiled with emscripten from Debian's source packages
# (unpacked by tools/install-web-deps.sh), GL and GLEW from emscripten itself,
# GLM's headers from the Debian package. Gives the same target names as the
# desktop build.

set(QUIB_WEB_SOURCES "${PROJECT_SOURCE_DIR}/build-web/src" CACHE PATH
  "Folder holding the unpacked libsdl2 and libsdl2-image source packages")
file(GLOB SDL2_DIR_FOUND LIST_DIRECTORIES true "${QUIB_WEB_SOURCES}/libsdl2-2.*")
file(GLOB SDL2_IMAGE_DIR_FOUND LIST_DIRECTORIES true "${QUIB_WEB_SOURCES}/libsdl2-image-2.*")
list(FILTER SDL2_DIR_FOUND INCLUDE REGEX "/libsdl2-2[^/]*$")
if(NOT SDL2_DIR_FOUND OR NOT SDL2_IMAGE_DIR_FOUND)
  message(FATAL_ERROR "SDL2 sources not found in ${QUIB_WEB_SOURCES}: run tools/install-web-deps.sh")
endif()
list(GET SDL2_DIR_FOUND 0 SDL2_SRC)
list(GET SDL2_IMAGE_DIR_FOUND 0 SDL2_IMAGE_SRC)

# SDL's fixed configuration for this target, so no configure checks run. It
# compiles haptics out, and then SDL_Init fails for the game's flags (which
# include SDL_INIT_HAPTIC); the dummy haptic driver takes their place.
set(SDL2_CONFIG "${SDL2_SRC}/include/SDL_config_emscripten.h")
file(READ "${SDL2_CONFIG}" SDL2_CONFIG_TEXT)
string(REPLACE "#define SDL_HAPTIC_DISABLED 1" "#define SDL_HAPTIC_DUMMY 1"
  SDL2_CONFIG_PATCHED "${SDL2_CONFIG_TEXT}")
if(NOT SDL2_CONFIG_PATCHED STREQUAL SDL2_CONFIG_TEXT)
  file(WRITE "${SDL2_CONFIG}" "${SDL2_CONFIG_PATCHED}")
endif()

# SDL's own source list for emscripten without threads: the core, the
# emscripten drivers and the dummy ones the fixed configuration names.
set(SDL2_SOURCE_GLOBS
  src/*.c src/atomic/*.c src/audio/*.c src/cpuinfo/*.c src/dynapi/*.c
  src/events/*.c src/file/*.c src/joystick/*.c src/haptic/*.c src/hidapi/*.c
  src/libm/*.c src/locale/*.c src/misc/*.c src/power/*.c src/render/*.c
  src/render/*/*.c src/sensor/*.c src/stdlib/*.c src/thread/*.c src/timer/*.c
  src/video/*.c src/video/yuv2rgb/*.c
  src/audio/dummy/*.c src/audio/disk/*.c src/audio/emscripten/*.c
  src/filesystem/emscripten/*.c src/haptic/dummy/*.c src/joystick/emscripten/*.c
  src/joystick/virtual/*.c src/loadso/dlopen/*.c src/locale/emscripten/*.c
  src/misc/emscripten/*.c src/power/emscripten/*.c src/sensor/dummy/*.c
  src/thread/generic/*.c src/timer/unix/*.c src/video/emscripten/*.c)
set(SDL2_SOURCES "")
foreach(pattern IN LISTS SDL2_SOURCE_GLOBS)
  file(GLOB found "${SDL2_SRC}/${pattern}")
  list(APPEND SDL2_SOURCES ${found})
endforeach()

add_library(quib_sdl2 STATIC ${SDL2_SOURCES})
# Ahead of emscripten's own (SDL 1) headers, which its compiler also searches.
target_include_directories(quib_sdl2 BEFORE PUBLIC "${SDL2_SRC}/include")
target_include_directories(quib_sdl2 PRIVATE "${SDL2_SRC}/src" "${SDL2_SRC}/src/video/khronos")
target_compile_options(quib_sdl2 PRIVATE -w -O2)
add_library(SDL2::SDL2 ALIAS quib_sdl2)

# SDL2_image with its built-in stb decoder: PNG without libpng or zlib.
file(GLOB SDL2_IMAGE_SOURCES "${SDL2_IMAGE_SRC}/IMG*.c")
list(FILTER SDL2_IMAGE_SOURCES EXCLUDE REGEX "IMG_WIC\\.c$")
add_library(quib_sdl2_image STATIC ${SDL2_IMAGE_SOURCES})
target_include_directories(quib_sdl2_image BEFORE PUBLIC "${SDL2_IMAGE_SRC}")
target_compile_definitions(quib_sdl2_image PRIVATE LOAD_PNG USE_STBIMAGE SDL_IMAGE_SAVE_PNG=0)
target_compile_options(quib_sdl2_image PRIVATE -w -O2)
target_link_libraries(quib_sdl2_image PUBLIC quib_sdl2)
add_library(SDL2_image::SDL2_image ALIAS quib_sdl2_image)

# GL and GLEW come with emscripten; the targets only carry the link options.
add_library(quib_web_gl INTERFACE)
target_link_options(quib_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(OpenGL::GL ALIAS quib_web_gl)
add_library(quib_web_glew INTERFACE)
add_library(GLEW::GLEW ALIAS quib_web_glew)

# GLM is headers only; the Debian package's headers are used through a folder
# holding just them, so no other host header is seen.
find_path(QUIB_GLM_INCLUDE glm/glm.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(GLM_ONLY "${CMAKE_BINARY_DIR}/glm-include")
if(NOT EXISTS "${GLM_ONLY}/glm")
  file(MAKE_DIRECTORY "${GLM_ONLY}")
  file(CREATE_LINK "${QUIB_GLM_INCLUDE}/glm" "${GLM_ONLY}/glm" SYMBOLIC)
endif()
add_library(quib_web_glm INTERFACE)
target_include_directories(quib_web_glm SYSTEM INTERFACE "${GLM_ONLY}")
add_library(glm::glm ALIAS quib_web_glm)
