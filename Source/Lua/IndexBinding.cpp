/*
 * Hand-written index entries for Vec3, dVec3, Vec4, Mat3 and Mat4 that route every index through
 * ToUnsigned32. Get and Set check self, a numeric index and the argument count, then reach the
 * element through the class's operator[]. Vector components go in and out as numbers; matrix rows
 * are checked as Vec3 or Vec4 userdata, assigned whole on write and pushed back as new collected
 * copies on read.
 */
#include "Lua/IndexBinding.h"

#include <cstdint>

#include "Math/Mat3.h"
#include "Math/Mat4.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Math/dVec3.h"

namespace VeltraneLua
{
    // Example: -1.5 truncates to the int64 -1, whose uint64 form keeps the low 32 bits 4294967295;
    // 4294967301.0 gives 5.
    unsigned int ToUnsigned32(const lua_Number number)
    {
        // Written so that NaN fails the test too.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
        // The int64 step is defined for every value that passed the range test, and going through
        // uint64 makes the narrowing wrap modulo 2^32 whatever the sign.
        return static_cast<unsigned int>(static_cast<uint64_t>(static_cast<int64_t>(number)));
    }
}

namespace
{
    using VeltraneLua::ToUnsigned32;

    // Checks, texts and results are those of the generated operator entries: the
    // argument error names the key, the self error the C++ operator.

    bool IsNumber(lua_State* L, const int index, tolua_Error* error) { return tolua_isnumber(L, index, 0, error); }

    // Nil is refused explicitly because tolua_isusertype admits it, and StoreRow would then read
    // through a null pointer.
    template <const char* Type>
    bool IsRow(lua_State* L, const int index, tolua_Error* error)
    {
        return !tolua_isvaluenil(L, index, error) && tolua_isusertype(L, index, Type, 0, error);
    }

    void PushNumber(lua_State* L, const lua_Number value) { tolua_pushnumber(L, value); }

    // A row comes back as a copy that Lua owns, never as an alias into the matrix.
    template <class Row, const char* Type>
    void PushRow(lua_State* L, const Row& row)
    {
        // Registering the just-pushed userdata with the collector is what makes Lua delete this
        // new copy.
        tolua_pushusertype(L, new Row(row), Type);
        tolua_register_gc(L, lua_gettop(L));
    }

    template <class Component>
    void StoreNumber(Component& component, lua_State* L)
    {
        // For Vec3 and Vec4 the cast narrows Lua's double to float; dVec3 keeps the double.
        component = static_cast<Component>(tolua_tonumber(L, 3, 0));
    }

    template <class Row>
    void StoreRow(Row& row, lua_State* L)
    {
        // Argument 3 was checked non-nil by IsRow, so the whole row is copied by value.
        row = *static_cast<Row*>(tolua_tousertype(L, 3, 0));
    }

    template <class T, class Push>
    int Get(lua_State* L, const char* type, Push push)
    {
        tolua_Error error;
        if (!tolua_isusertype(L, 1, type, 0, &error) || !tolua_isnumber(L, 2, 0, &error) || !tolua_isnoobj(L, 3, &error))
        {
            // tolua_error raises a Lua error, so the return below is never reached.
            tolua_error(L, "#ferror in function '.geti'.", &error);
            return 0;
        }
        T* const self = static_cast<T*>(tolua_tousertype(L, 1, 0));
        const unsigned int index = ToUnsigned32(tolua_tonumber(L, 2, 0));
        // self is null for a nil first argument, which the type check lets through.
        if (!self) tolua_error(L, "invalid 'self' in function 'operator[]'", nullptr);
        // The converted index goes to operator[] as it stands, so a script's -1 arrives as
        // 4294967295.
        push(L, (*self)[index]);
        return 1;
    }

    template <class T, class Check, class Store>
    int Set(lua_State* L, const char* type, Check check, Store store)
    {
        tolua_Error error;
        if (!tolua_isusertype(L, 1, type, 0, &error) || !tolua_isnumber(L, 2, 0, &error) || !check(L, 3, &error) ||
            !tolua_isnoobj(L, 4, &error))
        {
            tolua_error(L, "#ferror in function '.seti'.", &error);
            return 0;
        }
        T* const self = static_cast<T*>(tolua_tousertype(L, 1, 0));
        const unsigned int index = ToUnsigned32(tolua_tonumber(L, 2, 0));
        if (!self) tolua_error(L, "invalid 'self' in function 'operator&[]'", nullptr);
        // store gets a reference to the element, so it writes into the object in place.
        store((*self)[index], L);
        return 0;
    }

    // Arrays with internal linkage, so their addresses can serve as the const char* template
    // arguments of IsRow and PushRow.
    constexpr char Vec3Type[] = "Vec3";
    constexpr char Vec4Type[] = "Vec4";
}

int tolua_luacommands_Vec3__seti00(lua_State* L)
{
    return Set<Veltrane::Vec3>(L, "Vec3", IsNumber, StoreNumber<float>);
}

int tolua_luacommands_Vec3__geti00(lua_State* L) { return Get<Veltrane::Vec3>(L, "Vec3", PushNumber); }

int tolua_luacommands_dVec3__seti00(lua_State* L)
{
    return Set<Veltrane::dVec3>(L, "dVec3", IsNumber, StoreNumber<double>);
}

int tolua_luacommands_dVec3__geti00(lua_State* L) { return Get<Veltrane::dVec3>(L, "dVec3", PushNumber); }

int tolua_luacommands_Vec4__seti00(lua_State* L)
{
    return Set<Veltrane::Vec4>(L, "Vec4", IsNumber, StoreNumber<float>);
}

int tolua_luacommands_Vec4__geti00(lua_State* L) { return Get<Veltrane::Vec4>(L, "Vec4", PushNumber); }

int tolua_luacommands_Mat3__seti00(lua_State* L)
{
    // A Mat3 row is a Vec3: argument 3 must be a Vec3 userdata, which replaces the whole row.
    return Set<Veltrane::Mat3>(L, "Mat3", IsRow<Vec3Type>, StoreRow<Veltrane::Vec3>);
}

int tolua_luacommands_Mat3__geti00(lua_State* L)
{
    return Get<Veltrane::Mat3>(L, "Mat3", PushRow<Veltrane::Vec3, Vec3Type>);
}

int tolua_luacommands_Mat4__seti00(lua_State* L)
{
    return Set<Veltrane::Mat4>(L, "Mat4", IsRow<Vec4Type>, StoreRow<Veltrane::Vec4>);
}

int tolua_luacommands_Mat4__geti00(lua_State* L)
{
    return Get<Veltrane::Mat4>(L, "Mat4", PushRow<Veltrane::Vec4, Vec4Type>);
}
