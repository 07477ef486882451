# Third-party libraries, all from Debian's packages, except Lua, which is compiled here
# from Debian's own source package with a wide chunk-id size. scripts/fetch-lua.sh keeps
# it in a cache folder of the system, shared by every clone on the machine.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

set(VELTRANE_LUA_SOURCE /var/cache/veltrane/lua5.1/src CACHE PATH "Lua 5.1 sources")
if(NOT EXISTS ${VELTRANE_LUA_SOURCE}/lapi.c)
  message(FATAL_ERROR "Lua sources missing: run scripts/install-deps.sh")
endif()
file(GLOB LUA_CORE_SOURCES ${VELTRANE_LUA_SOURCE}/*.c)
list(FILTER LUA_CORE_SOURCES EXCLUDE REGEX "/(lua|luac|print)\\.c$")
add_library(lua51 STATIC ${LUA_CORE_SOURCES})
target_include_directories(lua51 SYSTEM PUBLIC ${VELTRANE_LUA_SOURCE})
target_compile_definitions(lua51 PRIVATE LUA_USE_LINUX)
target_compile_options(lua51 PRIVATE -w)
target_link_libraries(lua51 PUBLIC m ${CMAKE_DL_LIBS})

# tolua++'s runtime is a static archive that resolves its Lua symbols against lua51.
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
find_program(TOLUA_PROGRAM NAMES tolua++5.1 REQUIRED)
add_library(tolua STATIC IMPORTED GLOBAL)
set_target_properties(tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY})
target_link_libraries(tolua INTERFACE lua51)

pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
find_package(OpenGL REQUIRED)
find_path(RECAST_INCLUDE_DIR NAMES Recast.h PATH_SUFFIXES recastnavigation recast)
find_library(RECAST_LIBRARY NAMES Recast)
find_library(DETOUR_LIBRARY NAMES Detour)
find_library(DETOURCROWD_LIBRARY NAMES DetourCrowd)
find_library(DEBUGUTILS_LIBRARY NAMES DebugUtils)
