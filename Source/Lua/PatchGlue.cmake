# Routes the generated glue through GluePrelude.h where a plain form would be unsafe:
# pushes of objects that Lua does not own go through VeltraneLua::PushUnowned, and
# every conversion of a Lua number through VeltraneLua::FromNumber. Run with
# -DIN=<raw glue> -DOUT=<patched glue>.
file(READ "${IN}" glue)

# The generator casts the number it reads, "(int)  tolua_tonumber(tolua_S,2,0)", and an
# enumeration through "(int)" first; a cast of NaN or of a number out of range is
# undefined.
string(REGEX REPLACE "\\(([A-Za-z_][A-Za-z0-9_: ]*)\\) *(tolua_to(field)?number\\(tolua_S,[^()]*\\))"
  "VeltraneLua::FromNumber<\\1>(\\2)" glue "${glue}")
string(REGEX REPLACE "VeltraneLua::FromNumber<[^<>]*>\\(tolua_to(field)?number\\(" "" rest "${glue}")
string(REGEX MATCH "[^\n]*tolua_to(field)?number\\([^\n]*" unknown "${rest}")
if(NOT unknown STREQUAL "")
  message(FATAL_ERROR "PatchGlue: unexpected number conversion in generated glue: ${unknown}")
endif()

# Collected pushes stay as generated: value copies (tolua_obj) and new_local results,
# which register with the collector right after the push.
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

# Object arguments after self refuse the emptied userdata of a deleted object, and the
# self of a field getter or setter must be an object of its class (see EntryGuards.h).
string(REGEX REPLACE "tolua_isusertype\\(tolua_S,([2-9]|[1-9][0-9]+)," "VeltraneLua::EntryGuards::IsObjectArgument(tolua_S,\\1," glue "${glue}")
string(REGEX REPLACE "(static int tolua_[gs]et_[A-Za-z0-9_]+\\(lua_State\\* tolua_S\\)[\r\n]+{[\r\n]+ *)([A-Za-z0-9_]+)\\* self = \\(([A-Za-z0-9_]+)\\*\\)  tolua_tousertype\\(tolua_S,1,0\\);"
  "\\1\\2* self = static_cast<\\3*>(VeltraneLua::EntryGuards::ToSelf(tolua_S,\"\\3\"));" glue "${glue}")

# The self error is raised before the parameters are converted: the jump of a Lua error
# skips the destructors of the converted strings, whose text would leak.
string(REGEX REPLACE "(  [^\n]*\\* self = [^\n]*\n)((  [^#\n][^\n]*\n)*)(#ifndef TOLUA_RELEASE\n  if \\(!self\\) tolua_error\\(tolua_S,[^\n]*\n#endif\n)"
  "\\1\\4\\2" glue "${glue}")

# A value returned by value lives in its own userdata instead of a heap copy that the
# runtime caches by address (see ValueUserdata.h).
string(REGEX REPLACE "void\\* tolua_obj = Mtolua_new\\(\\(([A-Za-z0-9_:]+)\\)\\(tolua_ret\\)\\);[ \r\n]*tolua_pushusertype\\(tolua_S,tolua_obj,(\"[^\"]*\")\\);[ \r\n]*tolua_register_gc\\(tolua_S,lua_gettop\\(tolua_S\\)\\);"
  "VeltraneLua::ValueUserdata::Push(tolua_S,tolua_ret,\\2);" glue "${glue}")
# So does a math value that a script makes with `new_local` or a call of its class table
# (never one made with `new`, which the script releases itself).
string(REGEX REPLACE "([A-Za-z0-9]+)\\* tolua_ret = \\([A-Za-z0-9]+\\*\\)  Mtolua_new\\(\\((Vec2|Vec3|Vec4|dVec3|Mat3|Mat4|Quat|Plane|AABB)\\)\\(([^\n]*)\\)\\);[ \r\n]*tolua_pushusertype\\(tolua_S,\\(void\\*\\)tolua_ret,(\"[^\"]*\")\\);[ \r\n]*tolua_register_gc\\(tolua_S,lua_gettop\\(tolua_S\\)\\);"
  "\\1* tolua_ret = VeltraneLua::ValueUserdata::Push(tolua_S,\\2(\\3),\\4);" glue "${glue}")
# The checks of self keep their answers (see TypeCheck.h), as the guards' checks of
# object arguments do.
string(REPLACE "tolua_isusertype(tolua_S," "VeltraneLua::TypeCheck::IsUserType(tolua_S," glue "${glue}")

file(WRITE "${OUT}" "${glue}")
