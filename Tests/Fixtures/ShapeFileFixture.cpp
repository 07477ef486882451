/*
 * Builds byte images of shape files for tests: a header of magic text, a NUL byte, the version and
 * an entry count, followed by hull entries tagged 5 and mesh entries tagged 6. All values are
 * 4-byte little-endian integers or float bit patterns. The caller must append as many entries as
 * the header's count says. Corpus pairs file names with finished images, and Write dumps an
 * image's bytes to disk.
 */
#include "Fixtures/ShapeFileFixture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VeltraneFixtures
{
    std::string ShapeFileFixture::Int(const int value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xff);
        return bytes;
    }

    std::string ShapeFileFixture::Float(const float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return Int(static_cast<int>(bits));
    }

    std::string ShapeFileFixture::Header(const int count, const int version, const std::string& magic)
    {
        // The count is written as given and is not checked against the entries that follow.
        return magic + std::string(1, '\0') + Int(version) + Int(count);
    }

    namespace
    {
        std::string Points(const std::vector<ShapeFileFixture::Point>& points)
        {
            std::string bytes;
            for (const ShapeFileFixture::Point& p : points)
                bytes += ShapeFileFixture::Float(p.x) + ShapeFileFixture::Float(p.y) + ShapeFileFixture::Float(p.z);
            return bytes;
        }
    }

    std::string ShapeFileFixture::Hull(const std::vector<Point>& points)
    {
        // Each point takes 12 bytes, so an 8-point hull entry is 8 + 96 bytes.
        return Int(5) + Int(static_cast<int>(points.size())) + Points(points);
    }

    std::string ShapeFileFixture::Mesh(const std::vector<Point>& vertices, const std::vector<int>& indices)
    {
        // The triangle count is the index count divided by 3, rounded down: 36 indices give 12
        // triangles.
        return Mesh(static_cast<int>(vertices.size()), static_cast<int>(indices.size() / 3), vertices, indices);
    }

    // Takes the counts separately, so a test can write counts that disagree with the data.
    std::string ShapeFileFixture::Mesh(const int nv, const int nt, const std::vector<Point>& vertices,
                                       const std::vector<int>& indices)
    {
        std::string bytes = Int(6) + Int(nv) + Int(nt) + Points(vertices);
        for (const int index : indices) bytes += Int(index);
        return bytes;
    }

    std::vector<ShapeFileFixture::Point> ShapeFileFixture::BoxCorners(const float half, const float x, const float y,
                                                                      const float z)
    {
        std::vector<Point> corners;
        for (int n = 0; n < 8; ++n)
            corners.push_back({x + ((n & 1) ? half : -half), y + ((n & 2) ? half : -half), z + ((n & 4) ? half : -half)});
        return corners;
    }

    std::vector<int> ShapeFileFixture::BoxTriangles()
    {
        // Corner n has x from bit 0, y from bit 1, z from bit 2; each face two triangles,
        // counter-clockwise seen from outside.
        return {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
    }

    bool ShapeFileFixture::Write(const std::string& path) const
    {
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The file is closed whenever it was opened. The result is true only if every byte was
        // written and the close succeeded.
        return std::fclose(file) == 0 && written;
    }

    std::vector<ShapeFileFixture> ShapeFileFixture::Corpus()
    {
        const std::vector<Point> box = BoxCorners(0.5f);
        const std::vector<Point> floor = BoxCorners(2, 0, -2);
        // These cover an empty file, each kind alone and in both orders, a hull whose points all
        // lie at y = 0, a mesh with no triangles, and an entry tagged 9, followed by a trailing 0,
        // that neither Hull nor Mesh writes.
        return {
            {"empty.phy", Header(0)},
            {"hull.phy", Header(1) + Hull(box)},
            {"mesh.phy", Header(1) + Mesh(floor, BoxTriangles())},
            {"hull-mesh.phy", Header(2) + Hull(box) + Mesh(floor, BoxTriangles())},
            {"mesh-hull.phy", Header(2) + Mesh(floor, BoxTriangles()) + Hull(box)},
            {"flat-hull.phy", Header(1) + Hull({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}})},
            {"empty-mesh.phy", Header(1) + Mesh(box, {})},
            {"other.phy", Header(3) + Int(9) + Hull(box) + Int(0)},
        };
    }
}
