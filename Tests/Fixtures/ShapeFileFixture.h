#pragma once

#include <string>
#include <vector>

namespace VeltraneFixtures
{
    // Builds shape files record by record, independently of the engine's reader, so that
    // tests and the fuzz corpus can feed it good files and damage them at will.
    struct ShapeFileFixture
    {
        struct Point
        {
            float x, y, z;
        };

        std::string name;
        std::string bytes;

        static std::string Int(const int value);
        static std::string Float(const float value);
        // The magic with its zero byte, the version and the record count.
        static std::string Header(const int count, const int version = 2, const std::string& magic = "PHY");
        static std::string Hull(const std::vector<Point>& points);
        // The counts may be given to disagree with the arrays.
        static std::string Mesh(const std::vector<Point>& vertices, const std::vector<int>& indices);
        static std::string Mesh(const int nv, const int nt, const std::vector<Point>& vertices,
                                const std::vector<int>& indices);

        // The corners of a box centred at (x, y, z) with the given half size, and its
        // twelve triangles wound outward.
        static std::vector<Point> BoxCorners(const float half, const float x = 0, const float y = 0, const float z = 0);
        static std::vector<int> BoxTriangles();

        bool Write(const std::string& path) const;

        // Well-formed files: hulls, meshes, both orders, empty records and other types.
        static std::vector<ShapeFileFixture> Corpus();
    };
}
