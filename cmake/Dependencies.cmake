# Third-party libraries, all from Debian's packages, except Lua, which is compiled here
# from Debian's own source package; scripts/fetch-lua.sh keeps that in a cache folder of
# the system, shared by every clone on the machine.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

set(VELTRANE_LUA_SOURCE /var/cache/veltrane/lua5.1/src CACHE PATH "Lua 5.1 sources")
if(NOT EXISTS ${VELTRANE_LUA_SOURCE}/lapi.c)
  message(FATAL_ERROR "Lua sources missing: run scripts/install-deps.sh")
endif()

# Lua is compiled from a copy in the build folder whose configuration differs in four
# places: a chunk id wide enough for whole script paths in Lua's own error positions,
# number-to-integer conversions defined for every number (cmake/LuaNumbers.h), internal
# functions with C linkage, and protected calls that catch Lua's own errors alone.
set(lua_copy ${CMAKE_BINARY_DIR}/lua5.1)
file(GLOB lua_files RELATIVE ${VELTRANE_LUA_SOURCE} ${VELTRANE_LUA_SOURCE}/*.c ${VELTRANE_LUA_SOURCE}/*.h)
list(FILTER lua_files EXCLUDE REGEX "^((lua|luac|print)\\.c|luaconf\\.h)$")
# The files patched below are written by their patch, so that an unchanged patch leaves
# them as they are and nothing is compiled again.
set(lua_patched lstrlib.c loslib.c)
foreach(file ${lua_files})
  if(NOT file IN_LIST lua_patched)
    configure_file(${VELTRANE_LUA_SOURCE}/${file} ${lua_copy}/${file} COPYONLY)
  endif()
endforeach()

# Copies a file of Lua's into the build with each pair of texts replaced, the first of
# each pair by the second; a text that is not there means other sources than 5.1.5.
function(lua_patch file)
  file(READ ${VELTRANE_LUA_SOURCE}/${file} text)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} from)
    list(GET pairs ${j} to)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "Lua sources in ${VELTRANE_LUA_SOURCE} are not the expected 5.1.5: ${file}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/${file}.new "${text}")
  configure_file(${CMAKE_BINARY_DIR}/${file}.new ${lua_copy}/${file} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELTRANE_LUA_SOURCE}/${file})
endfunction()

# string.format's integer items and the os library's times cast a script's number
# straight to an integer type, undefined for NaN and for numbers out of range; they take
# the defined conversions of cmake/LuaNumbers.h instead.
lua_patch(lstrlib.c
  "(int)luaL_checknumber(L, arg)" "luai_number2int(luaL_checknumber(L, arg))"
  "(LUA_INTFRM_T)luaL_checknumber(L, arg)" "(LUA_INTFRM_T)luai_number2integer(luaL_checknumber(L, arg))"
  "(unsigned LUA_INTFRM_T)luaL_checknumber(L, arg)" "(unsigned LUA_INTFRM_T)luai_number2unsigned(luaL_checknumber(L, arg))")
lua_patch(loslib.c
  "luaL_opt(L, (time_t)luaL_checknumber, 2, time(NULL))" "luaL_opt(L, luai_checktime, 2, time(NULL))"
  "(time_t)(luaL_checknumber(L, 1))" "(time_t)luai_number2integer(luaL_checknumber(L, 1))"
  "(time_t)(luaL_optnumber(L, 2, 0))" "(time_t)luai_number2integer(luaL_optnumber(L, 2, 0))")
file(READ ${VELTRANE_LUA_SOURCE}/luaconf.h luaconf)
file(READ ${CMAKE_CURRENT_LIST_DIR}/LuaNumbers.h numbers)
set(plain "#define lua_number2int(i,d)\t((i)=(int)(d))\n#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))\n")
string(FIND "${luaconf}" "${plain}" at)
string(REGEX MATCH "#define LUA_IDSIZE[ \t]+[0-9]+" idsize "${luaconf}")
if(at EQUAL -1 OR NOT idsize)
  message(FATAL_ERROR "Lua sources in ${VELTRANE_LUA_SOURCE} are not the expected 5.1.5")
endif()
string(REPLACE "${plain}" "${numbers}" luaconf "${luaconf}")
string(REPLACE "${idsize}" "#define LUA_IDSIZE\t1024" luaconf "${luaconf}")
# Lua is compiled as C++, so that an error is an exception: the engine's frames it leaves
# (the bindings' strings, a map being loaded, a walk's holds) run their destructors, which
# a longjmp would skip. Every function keeps the C linkage that tolua++'s C runtime and the
# engine's declarations of Lua's headers expect. Lua's own try catches every exception;
# here it catches its own errors alone, so that an engine exception is never taken for one.
set(hidden "#define LUAI_FUNC\t__attribute__((visibility(\"hidden\"))) extern\n")
set(catchall "try { a } catch(...)")
string(FIND "${luaconf}" "${hidden}" at)
string(FIND "${luaconf}" "${catchall}" catchat)
if(at EQUAL -1 OR catchat EQUAL -1)
  message(FATAL_ERROR "Lua sources in ${VELTRANE_LUA_SOURCE} are not the expected 5.1.5")
endif()
string(REPLACE "${hidden}" "#define LUAI_FUNC\textern \"C\" __attribute__((visibility(\"hidden\")))\n" luaconf "${luaconf}")
string(REPLACE "${catchall}" "try { a } catch(struct lua_longjmp*)" luaconf "${luaconf}")
file(WRITE ${CMAKE_BINARY_DIR}/luaconf.h.new "${luaconf}")
configure_file(${CMAKE_BINARY_DIR}/luaconf.h.new ${lua_copy}/luaconf.h COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${VELTRANE_LUA_SOURCE}/luaconf.h ${CMAKE_CURRENT_LIST_DIR}/LuaNumbers.h)

set(LUA_CORE_SOURCES ${lua_files})
list(FILTER LUA_CORE_SOURCES INCLUDE REGEX "\\.c$")
list(TRANSFORM LUA_CORE_SOURCES PREPEND ${lua_copy}/)
set_source_files_properties(${LUA_CORE_SOURCES} PROPERTIES LANGUAGE CXX)
add_library(lua51 STATIC ${LUA_CORE_SOURCES})
# Lua's files each define macros for themselves alone, so they compile one at a time.
set_target_properties(lua51 PROPERTIES UNITY_BUILD OFF)
target_include_directories(lua51 SYSTEM PUBLIC ${lua_copy})
target_compile_definitions(lua51 PRIVATE LUA_USE_LINUX)
# Lua's integer arithmetic relies on wrapping: a table key or a constant of -2^31 takes
# one from the lowest int, and the sanitizer build must not stop a script for that.
target_compile_options(lua51 PRIVATE -w -fwrapv)
target_link_libraries(lua51 PUBLIC m ${CMAKE_DL_LIBS})

# tolua++'s runtime is a static archive that resolves its Lua symbols against lua51.
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
find_program(TOLUA_PROGRAM NAMES tolua++5.1 REQUIRED)
add_library(tolua STATIC IMPORTED GLOBAL)
set_target_properties(tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY})
target_link_libraries(tolua INTERFACE lua51)

pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The default font a game ships as Fonts/Arial.ttf: Liberation Sans, which has Arial's
# metrics, from Debian's fonts-liberation.
find_file(VELTRANE_DEFAULT_FONT LiberationSans-Regular.ttf PATHS /usr/share/fonts/truetype/liberation REQUIRED)
find_file(VELTRANE_DEFAULT_FONT_LICENSE copyright PATHS /usr/share/doc/fonts-liberation NO_DEFAULT_PATH REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# Convex decomposition ships with Bullet's extras; its headers sit in Bullet's include folder.
find_library(HACD_LIBRARY HACD REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
find_package(OpenGL REQUIRED)
# The window back end asks the X server for the places of its keys on the keyboard, through
# Xlib, which comes with SDL.
find_package(X11 REQUIRED)
find_path(RECAST_INCLUDE_DIR NAMES Recast.h PATH_SUFFIXES recastnavigation recast)
find_library(RECAST_LIBRARY NAMES Recast)
find_library(DETOUR_LIBRARY NAMES Detour)
find_library(DETOURCROWD_LIBRARY NAMES DetourCrowd)
find_library(DEBUGUTILS_LIBRARY NAMES DebugUtils)
