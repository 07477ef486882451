/*
 * Replaces OpenALSoundDriver:Create(): it accepts only the class table with no further arguments,
 * then pushes whatever the back end's registered Backend function makes, or a null pointer if no
 * back end has filled it.
 */
#include "Lua/OpenALSoundDriverBinding.h"

#include "Lua/GluePrelude.h"
#include "Sound/SoundDriver.h"

int tolua_luacommands_OpenALSoundDriver_Create00(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, "OpenALSoundDriver", 0, &error) || !tolua_isnoobj(L, 2, &error))
    {
        tolua_error(L, "#ferror in function 'Create'.", &error);
        return 0;
    }
    using Veltrane::SoundDriver;
    VeltraneLua::PushUnowned(L, SoundDriver::Backend ? SoundDriver::Backend() : nullptr, "OpenALSoundDriver");
    return 1;
}
