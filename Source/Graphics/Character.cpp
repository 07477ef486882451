/*
 * Deletes a glyph's pixel bank along with the glyph, and deep-copies a glyph so the copy gets its
 * own bank with the same size and bytes.
 */
#include "Graphics/Character.h"

#include <cstring>

#include "Foundation/Bank.h"

namespace Veltrane
{
    Character::~Character() { delete pixels; }

    Character* Character::Copy()
    {
        Character* const copy = new Character;
        copy->code = code;
        copy->bearingx = bearingx;
        copy->bearingy = bearingy;
        copy->width = width;
        copy->height = height;
        copy->advance = advance;
        copy->atlasx = atlasx;
        copy->atlasy = atlasy;
        copy->texcoords = texcoords;
        if (pixels)
        {
            copy->pixels = Bank::Create(pixels->GetSize());
            // An empty bank skips the copy, so a zero size never reaches memcpy.
            if (pixels->GetSize() > 0) std::memcpy(copy->pixels->buf, pixels->buf, static_cast<size_t>(pixels->GetSize()));
        }
        return copy;
    }
}
