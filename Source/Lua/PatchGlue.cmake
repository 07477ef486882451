# Routes the generated glue's pushes of objects that Lua does not own through
# VeltraneLua::PushUnowned (see GluePrelude.h). Collected pushes stay as generated:
# value copies (tolua_obj) and new_local results, which register with the collector
# right after the push. Run with -DIN=<raw glue> -DOUT=<patched glue>.
file(READ "${IN}" glue)

string(REGEX REPLACE "tolua_pushusertype\\(tolua_S,\\(void\\*\\)tolua_ret,(\"[^\"]*\")\\);([ \r\n]*tolua_register_gc)"
  "VELTRANE_COLLECTED_PUSH(tolua_S,(void*)tolua_ret,\\1);\\2" glue "${glue}")
string(REGEX REPLACE "tolua_pushusertype\\(tolua_S,\\(void\\*\\)" "VeltraneLua::PushUnowned(tolua_S," glue "${glue}")
string(REPLACE "VELTRANE_COLLECTED_PUSH(" "tolua_pushusertype(" glue "${glue}")

# Any other push form is one this script does not know; better to stop than to leave
# an object unwatched.
string(REGEX REPLACE "tolua_pushusertype\\(tolua_S,tolua_obj," "" rest "${glue}")
string(REGEX REPLACE "tolua_pushusertype\\(tolua_S,\\(void\\*\\)tolua_ret,(\"[^\"]*\")\\);[ \r\n]*tolua_register_gc" "" rest "${rest}")
string(FIND "${rest}" "tolua_pushusertype(tolua_S," unknown)
if(NOT unknown EQUAL -1)
  string(SUBSTRING "${rest}" ${unknown} 120 context)
  message(FATAL_ERROR "PatchGlue: unexpected push in generated glue: ${context}")
endif()

file(WRITE "${OUT}" "${glue}")
