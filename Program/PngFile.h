/*
 * Builds the whole PNG in memory and writes it in one go: each row gets a filter byte, zlib
 * compresses all rows as one stream, and the signature and the IHDR, IDAT and IEND chunks are
 * joined, each with a big-endian length and a CRC.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace Veltrane
{
    // Writes 8-bit RGBA pixels, top row first, as a PNG file a person can open.
    inline bool WritePng(const std::string& path, const unsigned char* rgba, const int width, const int height)
    {
        // Appends a 32-bit value, most significant byte first; for example, 1024 becomes 00 00 04
        // 00.
        const auto big = [](std::string& out, const uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
        };
        const auto chunk = [&](std::string& out, const char* type, const std::string& data) {
            big(out, static_cast<uint32_t>(data.size()));
            const std::string body = std::string(type, 4) + data;
            out += body;
            // The CRC covers the type and the data, but not the length written before them.
            big(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
        };
        // Each row starts with filter type 0 (none).
        std::string raw;
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
        {
            raw += '\0';
            // For example, a 2 x 1 image gives 9 raw bytes: the filter byte, then 8 pixel bytes.
            raw.append(reinterpret_cast<const char*>(rgba) + y * row, row);
        }
        uLongf size = compressBound(raw.size());
        std::vector<Bytef> packed(size);
        // compress lowers size to the number of bytes it actually wrote, and only those go into
        // IDAT.
        if (compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size()) != Z_OK) return false;
        std::string header;
        big(header, static_cast<uint32_t>(width));
        big(header, static_cast<uint32_t>(height));
        header += std::string("\x08\x06\x00\x00\x00", 5);
        std::string file = "\x89PNG\r\n\x1a\n";
        chunk(file, "IHDR", header);
        chunk(file, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
        chunk(file, "IEND", "");
        std::ofstream out(path, std::ios::binary);
        out << file;
        // False when compression fails or when the file cannot be opened or written.
        return static_cast<bool>(out);
    }
}
