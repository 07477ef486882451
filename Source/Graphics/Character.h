#pragma once

#include "Math/Vec4.h"

namespace Veltrane
{
    class Bank;

    // One glyph of a font: its metrics in whole pixels, its place in the font's atlas and
    // its coverage, one byte per pixel (three for an LCD font), row after row.
    class Character
    {
    public:
        int code = 0;
        int bearingx = 0;
        int bearingy = 0;
        int width = 0;
        int height = 0;
        int advance = 0;
        int atlasx = 0;
        int atlasy = 0;
        // Left, top, right and bottom of the glyph's rectangle in the atlas.
        Vec4 texcoords;
        // Owned.
        Bank* pixels = nullptr;

        Character() = default;
        Character(const Character&) = delete;
        Character& operator=(const Character&) = delete;
        virtual ~Character();

        // The same values with a copy of the pixels.
        virtual Character* Copy();
    };
}
