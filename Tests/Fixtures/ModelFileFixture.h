#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneFixtures
{
    // One chunk of a model file with its children, written byte by byte independently of
    // the reader, so that tests, fuzz seeds and benchmarks can build any tree: good
    // ones, and ones whose ids, counts, sizes or nesting are wrong.
    struct ModelChunk
    {
        int id;
        std::string data;
        std::vector<ModelChunk> kids;
        // What the header states instead of the real child count and data size.
        std::optional<int> statedkids;
        std::optional<int> statedsize;

        ModelChunk(const int id = 0, const std::string& data = "", const std::vector<ModelChunk>& kids = {})
            : id(id), data(data), kids(kids)
        {
        }

        std::string Bytes() const;
        bool Write(const std::string& path) const;

        static std::string Ints(const std::vector<int>& values);
        static std::string Floats(const std::vector<float>& values);
        // A node record: an identity matrix moved to (x, y, z) whose w components carry
        // the colour (red, green and blue inverted, alpha as it is).
        static std::vector<float> Record(const float x = 0, const float y = 0, const float z = 0,
                                         const std::vector<float>& color = {1, 1, 1, 1});

        static ModelChunk Root(const std::vector<ModelChunk>& kids, const int version = 1);
        static ModelChunk Node(const int id, const std::vector<float>& record, const std::vector<ModelChunk>& kids = {});
        static ModelChunk Model(const std::vector<ModelChunk>& kids = {}, const float x = 0, const float y = 0,
                                const float z = 0);
        static ModelChunk Bone(const int index, const std::vector<ModelChunk>& kids = {}, const float x = 0,
                               const float y = 0, const float z = 0);
        static ModelChunk Surface(const std::vector<ModelChunk>& kids);
        static ModelChunk Array(const int count, const int kind, const int datatype, const int elements,
                                const std::string& bytes);
        // A float attribute of the kind: the values in vertex order.
        static ModelChunk FloatArray(const int kind, const int elements, const std::vector<float>& values);
        // A byte attribute (colours, bone indices, bone weights): four bytes per vertex.
        static ModelChunk ByteArray(const int kind, const std::vector<int>& bytes);
        // Indices of the data type's width (2: one byte, 4: two, 7: four).
        static ModelChunk Indices(const int datatype, const std::vector<unsigned>& indices);
        static ModelChunk KeyValues(const std::vector<std::pair<std::string, std::string>>& pairs);
        // Frames moved to the given positions, turned by the given yaw in degrees.
        static ModelChunk Animation(const std::vector<std::vector<float>>& frames);
        static ModelChunk Unknown(const int id, const std::string& data = "", const std::vector<ModelChunk>& kids = {});

        // A model with one surface: a unit quad of two triangles with normals and
        // texture coordinates, optionally weighted to bones.
        static ModelChunk Quad(const std::vector<ModelChunk>& extra = {});
        // A model of one surface holding a grid of about the given number of triangles.
        static ModelChunk Grid(const int triangles);
    };
}
