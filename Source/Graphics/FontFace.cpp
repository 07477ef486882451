#include "Graphics/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/Bank.h"
#include "Foundation/Stream.h"
#include "Graphics/Character.h"
#include "Graphics/GlyphAtlas.h"

namespace Veltrane
{
    namespace
    {
        const int StylePixel = 0;
        const int StyleLCD = 2;

        // A glyph bitmap read by its own pixel mode: every coverage a byte from 0 to 255,
        // three per pixel (one per sub-pixel) for LCD bitmaps, one otherwise.
        class Coverage
        {
        public:
            int width = 0;
            int rows = 0;
            int channels = 1;

            // False for the modes no style can use (vertical LCD, colour, 2 and 4 bits) and
            // for a bitmap wider or higher than the limit.
            bool Read(const FT_Bitmap& bitmap, const int limit)
            {
                source = &bitmap;
                rows = static_cast<int>(bitmap.rows);
                const int pitch = std::abs(bitmap.pitch);
                int rowbytes = 0;
                switch (bitmap.pixel_mode)
                {
                case FT_PIXEL_MODE_MONO:
                    width = static_cast<int>(bitmap.width);
                    rowbytes = (width + 7) / 8;
                    break;
                case FT_PIXEL_MODE_GRAY:
                    width = static_cast<int>(bitmap.width);
                    rowbytes = width;
                    break;
                case FT_PIXEL_MODE_LCD:
                    width = static_cast<int>(bitmap.width) / 3;
                    channels = 3;
                    rowbytes = width * 3;
                    break;
                default: return false;
                }
                if (width > limit || rows > limit) return false;
                // Every read stays inside rows x pitch.
                return rows == 0 || width == 0 || (bitmap.buffer && rowbytes <= pitch);
            }

            // The coverages of row y, channels bytes a pixel; mono bits are spread into the
            // scratch row, one byte each.
            const unsigned char* Row(const int y, std::vector<unsigned char>& scratch) const
            {
                const int pitch = source->pitch;
                // A negative pitch means the rows run upwards from the start of the buffer.
                const unsigned char* const row =
                    source->buffer + (pitch >= 0 ? y * pitch : (rows - 1 - y) * -pitch);
                if (source->pixel_mode != FT_PIXEL_MODE_MONO) return row;
                scratch.resize(static_cast<size_t>(width));
                for (int x = 0; x < width; ++x) scratch[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                return scratch.data();
            }

        private:
            const FT_Bitmap* source = nullptr;
        };

        // Pixel fonts keep hard edges, smooth ones the coverage (the mean of an LCD
        // bitmap's three), LCD ones the three sub-pixel coverages inverted (one coverage
        // three times over for a bitmap of one channel). A row at a time, as this runs
        // over every pixel of every glyph.
        Bank* StorePixels(const Coverage& coverage, const int style)
        {
            const int width = coverage.width;
            const int bytes = style == StyleLCD ? 3 : 1;
            Bank* const pixels = Bank::Create(width * coverage.rows * bytes);
            // The rows of an empty bitmap may have no buffer.
            if (width == 0) return pixels;
            std::vector<unsigned char> scratch;
            for (int y = 0; y < coverage.rows; ++y)
            {
                const unsigned char* const in = coverage.Row(y, scratch);
                unsigned char* const out = reinterpret_cast<unsigned char*>(pixels->buf) + y * width * bytes;
                if (style == StyleLCD && coverage.channels == 3)
                {
                    for (int i = 0; i < 3 * width; ++i) out[i] = static_cast<unsigned char>(255 - in[i]);
                }
                else if (style == StyleLCD)
                {
                    for (int x = 0; x < width; ++x)
                        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = static_cast<unsigned char>(255 - in[x]);
                }
                else if (coverage.channels == 1 && style != StylePixel)
                {
                    std::memcpy(out, in, static_cast<size_t>(width));
                }
                else
                {
                    for (int x = 0; x < width; ++x)
                    {
                        const int value = coverage.channels == 1 ? in[x] : (in[3 * x] + in[3 * x + 1] + in[3 * x + 2]) / 3;
                        out[x] = static_cast<unsigned char>(style == StylePixel ? (value >= 128 ? 255 : 0) : value);
                    }
                }
            }
            return pixels;
        }

        // The bitmap of an outline spans its control box, less a pixel at most where
        // rendering rounds the box's edges to the nearest.
        bool Exceeds(const FT_Outline& outline, const int limit)
        {
            FT_BBox box;
            FT_Outline_Get_CBox(&outline, &box);
            const double most = 64.0 * (limit + 1);
            return static_cast<double>(box.xMax) - static_cast<double>(box.xMin) > most ||
                static_cast<double>(box.yMax) - static_cast<double>(box.yMin) > most;
        }

        FT_Render_Mode RenderMode(const int style)
        {
            if (style == StylePixel) return FT_RENDER_MODE_MONO;
            if (style == StyleLCD) return FT_RENDER_MODE_LCD;
            return FT_RENDER_MODE_NORMAL;
        }
    }

    FontFace::~FontFace()
    {
        if (face) FT_Done_Face(static_cast<FT_Face>(face));
        if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
    }

    FontFace::Failure FontFace::Open(Stream& stream, const int size)
    {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return Library;
        library = lib;
        const int count = stream.GetSize() - stream.GetPos();
        bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
        if (count > 0) stream.Read(bytes.data(), count);
        FT_Face opened = nullptr;
        if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &opened) != 0) return Face;
        face = opened;
        // A size in points whose 26.6 form overflows is no size at all.
        if (size <= 0 || size > 0xFFFF) return Size;
        if (FT_Set_Char_Size(opened, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 96) != 0) return Size;
        // No glyph larger than the atlas could hold it; the byte counts of the largest fit
        // an int.
        limit = GlyphAtlas::LargestSide(size);
        return None;
    }

    bool FontFace::Vertical() const
    {
        return face && (static_cast<FT_Face>(face)->face_flags & FT_FACE_FLAG_VERTICAL) != 0;
    }

    Character* FontFace::Rasterize(const int code, const int style)
    {
        FT_Face const ftface = static_cast<FT_Face>(face);
        if (!ftface) return nullptr;
        const FT_Int32 flags = style == StyleLCD ? FT_LOAD_TARGET_LCD : FT_LOAD_DEFAULT;
        const FT_UInt index = FT_Get_Char_Index(ftface, static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(ftface, index, flags) != 0) return nullptr;
        FT_GlyphSlot const slot = ftface->glyph;
        // Measured before FreeType renders whatever extent a damaged outline claims.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && Exceeds(slot->outline, limit)) return nullptr;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, RenderMode(style)) != 0) return nullptr;
        Coverage coverage;
        if (!coverage.Read(slot->bitmap, limit)) return nullptr;
        Character* const character = new Character;
        character->code = code;
        character->bearingx = static_cast<int>(slot->metrics.horiBearingX / 64);
        character->bearingy = static_cast<int>(slot->metrics.horiBearingY / 64);
        character->width = coverage.width;
        character->height = coverage.rows;
        character->advance = static_cast<int>(slot->metrics.horiAdvance / 64.0);
        character->pixels = StorePixels(coverage, style);
        return character;
    }

    std::string FontFace::Describe(const Failure failure)
    {
        switch (failure)
        {
        case Library: return "Error: Failed to initialize FreeType library.";
        case Size: return "Error: Error setting font size.";
        default: return "Error: Failed to load font.";
        }
    }
}
