/*
 * Replaces the Texture table's GetPixels and SetPixels with one routine, MovePixels, which a
 * PixelTransfer record steers with each entry's error texts and direction. After the generated
 * type checks, it refuses a level, face or string length that would let the engine reach past the
 * script's string, and only then hands the string's bytes to the engine.
 */
#include "Lua/TextureBinding.h"

#include "Foundation/ToInteger.h"
#include "Graphics/Texture.h"

namespace
{
    using Veltrane::Texture;

    // Per-entry constants: the message for a null self, the text for argument errors, and which
    // way the pixels move.
    struct PixelTransfer
    {
        const char* self;
        const char* failure;
        // GetPixels writes: it takes nothing but a string.
        bool writes;
    };

    // Reads an optional numeric argument, using the fallback when it is absent, and converts it
    // with ToInteger instead of a plain cast.
    int Argument(lua_State* L, const int index, const lua_Number fallback)
    {
        return Veltrane::ToInteger<int>(tolua_tonumber(L, index, fallback));
    }

    // The highest level the GPU can hold for the texture's target.
    int HighestLevel(Texture& texture)
    {
        int level = 0;
        // Counts how many times the size limit halves before reaching 1. A limit of 4096 gives 12;
        // a limit of 1 or less gives 0.
        for (int side = texture.GetSizeLimit(texture.GetTarget()); side > 1; side >>= 1) ++level;
        return level;
    }

    // Fills the error record for one argument by hand and raises the entry's argument error, so
    // these refusals read like the generated type errors. The 0 it returns is what the caller
    // returns.
    int Refuse(lua_State* L, const PixelTransfer& transfer, tolua_Error& error, const int index, const char* type)
    {
        error.index = index;
        error.array = 0;
        error.type = type;
        tolua_error(L, transfer.failure, &error);
        return 0;
    }

    int MovePixels(lua_State* L, const PixelTransfer& transfer)
    {
        tolua_Error error;
        if (!tolua_isusertype(L, 1, "Texture", 0, &error) || !tolua_isstring(L, 2, 0, &error) ||
            !tolua_isnumber(L, 3, 1, &error) || !tolua_isnumber(L, 4, 1, &error) || !tolua_isnumber(L, 5, 1, &error) ||
            !tolua_isnoobj(L, 6, &error))
        {
            tolua_error(L, transfer.failure, &error);
            return 0;
        }
        // tolua_isstring also passes nil and numbers. GetPixels writes into the string's buffer,
        // so here it demands an actual string and refuses anything else as argument 2.
        if (transfer.writes && lua_type(L, 2) != LUA_TSTRING) return Refuse(L, transfer, error, 2, "string");
        // A number becomes the string of its text in its own slot, whose bytes are used.
        size_t length = 0;
        // For nil, bytes stays null and length 0. For SetPixels the null pointer goes on to the
        // engine, and the length check below is skipped.
        const char* const bytes = lua_isnil(L, 2) ? nullptr : lua_tolstring(L, 2, &length);
        // Level, frame and face default to 0 when omitted, which matches the optional flag 1 in
        // the checks above.
        const int level = Argument(L, 3, 0);
        const int frame = Argument(L, 4, 0);
        const int face = Argument(L, 5, 0);
        Texture* const self = static_cast<Texture*>(tolua_tousertype(L, 1, 0));
        if (!self) tolua_error(L, transfer.self, nullptr);
        // The level is bounded by what the GPU can hold before GetMipmapSize is asked about it two
        // lines below.
        if (level < 0 || level > HighestLevel(*self)) return Refuse(L, transfer, error, 3, "number");
        if (face < 0 || face > 5) return Refuse(L, transfer, error, 5, "number");
        // The string must hold at least one whole level; a longer string passes.
        if (bytes && length < static_cast<size_t>(self->GetMipmapSize(level))) return Refuse(L, transfer, error, 2, "string");
        // The const_cast hands over the buffer of the string that was required to be a real string
        // above.
        if (transfer.writes) self->GetPixels(const_cast<char*>(bytes), level, frame, face);
        else self->SetPixels(bytes, level, frame, face);
        return 0;
    }
}

int tolua_luacommands_Texture_GetPixels00(lua_State* L)
{
    return MovePixels(L, {"invalid 'self' in function 'GetPixels'", "#ferror in function 'GetPixels'.", true});
}

int tolua_luacommands_Texture_SetPixels00(lua_State* L)
{
    return MovePixels(L, {"invalid 'self' in function 'SetPixels'", "#ferror in function 'SetPixels'.", false});
}
