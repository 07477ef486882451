#include "Lua/ObjectBinding.h"

#include "Foundation/Object.h"
#include "Lua/ValueUserdata.h"
#include "Script/BoundObjects.h"

int tolua_luacommands_Object_Release00(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "Object", 0, &error) || !tolua_isnoobj(L, 2, &error))
    {
        tolua_error(L, "#ferror in function 'Release'.", &error);
        return 0;
    }
    Veltrane::Object* const self = static_cast<Veltrane::Object*>(tolua_tousertype(L, 1, 0));
    if (!self) tolua_error(L, "invalid 'self' in function 'Release'", nullptr);
    // A count of 0 goes on to the fatal error of Release itself. The count a script
    // sees leaves out what engine frames keep for the moment.
    if (self->refcount != 0 && static_cast<uint32_t>(self->GetRefCount()) <= self->CountHolds())
    {
        tolua_error(L, "reference held by the engine in function 'Release'", nullptr);
    }
    if (self->GetRefCount() == 1 && VeltraneLua::ValueUserdata::Holds(L, 1))
    {
        // A value that lives in its userdata: deleting it is running its destructor there.
        VeltraneLua::ValueUserdata::Destroy(L, 1);
        tolua_pushnumber(L, 0);
        return 1;
    }
    const int count = self->Release();
    // Emptied only now, so that what the destruction calls (the "Delete" function of an
    // entity's components) still reaches the object through this userdata; while it
    // runs, the userdata is on this stack and the collector cannot take it.
    if (count == 0) Veltrane::BoundObjects::Invalidate(L, 1, self);
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<unsigned int>(count)));
    return 1;
}
