/*
 * Turns a tree of ModelChunk values into the bytes of a model file and writes it to disk. Each
 * chunk is three ints (id, child count, own data size), then its data, then each child's bytes in
 * turn, depth first. The static makers build chunks of fixed ids with the payload layouts the
 * tests use: root, model and bone nodes with a 16-float record, surfaces, vertex arrays, indices,
 * key-value lines and animation frames. Values are copied as they lie in memory, so the file has
 * the host's byte order.
 */
#include "Fixtures/ModelFileFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace VeltraneFixtures
{
    namespace
    {
        // Copies the values' memory as it lies, sizeof(T) bytes each, in host byte order.
        template <typename T> std::string Raw(const std::vector<T>& values)
        {
            std::string bytes(values.size() * sizeof(T), '\0');
            if (!values.empty()) std::memcpy(&bytes[0], values.data(), bytes.size());
            return bytes;
        }

        // Header fields are ints, so sizes are narrowed here.
        int Count(const size_t size) { return static_cast<int>(size); }
    }

    std::string ModelChunk::Ints(const std::vector<int>& values) { return Raw(values); }

    std::string ModelChunk::Floats(const std::vector<float>& values) { return Raw(values); }

    std::string ModelChunk::Bytes() const
    {
        // The stated count and size replace the real ones only in the header; the data and
        // children written are always the real ones. The size covers this chunk's data alone: a
        // surface with five arrays gives 10, 5, 0.
        std::string bytes = Ints({id, statedkids.value_or(Count(kids.size())), statedsize.value_or(Count(data.size()))}) + data;
        for (const ModelChunk& kid : kids) bytes += kid.Bytes();
        return bytes;
    }

    bool ModelChunk::Write(const std::string& path) const
    {
        const std::string bytes = Bytes();
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose is evaluated first, so the file is closed even after a short write, and either
        // failure gives false.
        return std::fclose(file) == 0 && written;
    }

    // The four rows are i, j, k and the position; the default white colour puts 0, 0, 0, 1 in the
    // w components, which makes a plain identity matrix.
    std::vector<float> ModelChunk::Record(const float x, const float y, const float z, const std::vector<float>& color)
    {
        return {1, 0, 0, 1 - color[0], 0, 1, 0, 1 - color[1], 0, 0, 1, 1 - color[2], x, y, z, color[3]};
    }

    ModelChunk ModelChunk::Root(const std::vector<ModelChunk>& kids, const int version)
    {
        // Root id 1 carries only the version int.
        return {1, Ints({version}), kids};
    }

    ModelChunk ModelChunk::Node(const int id, const std::vector<float>& record, const std::vector<ModelChunk>& kids)
    {
        return {id, Floats(record), kids};
    }

    ModelChunk ModelChunk::Model(const std::vector<ModelChunk>& kids, const float x, const float y, const float z)
    {
        return Node(2, Record(x, y, z), kids);
    }

    ModelChunk ModelChunk::Bone(const int index, const std::vector<ModelChunk>& kids, const float x, const float y,
                                const float z)
    {
        // Bone id 4: the 64-byte record followed by the bone index, 68 bytes of data.
        ModelChunk bone = Node(4, Record(x, y, z), kids);
        bone.data += Ints({index});
        return bone;
    }

    // Surface id 10 has no data of its own, only its arrays as children.
    ModelChunk ModelChunk::Surface(const std::vector<ModelChunk>& kids) { return {10, "", kids}; }

    ModelChunk ModelChunk::Array(const int count, const int kind, const int datatype, const int elements,
                                 const std::string& bytes)
    {
        // Array id 5: element count, kind, data type and elements per vertex, then the raw values.
        return {5, Ints({count, kind, datatype, elements}) + bytes};
    }

    ModelChunk ModelChunk::FloatArray(const int kind, const int elements, const std::vector<float>& values)
    {
        // The count is the number of vertices: 12 floats in threes give 4. Data type 8 marks
        // floats.
        return Array(Count(values.size()) / elements, kind, 8, elements, Floats(values));
    }

    ModelChunk ModelChunk::ByteArray(const int kind, const std::vector<int>& bytes)
    {
        std::string raw;
        for (const int byte : bytes) raw += static_cast<char>(byte);
        // Data type 2 marks bytes; 16 bytes at four per vertex give 4 vertices.
        return Array(Count(bytes.size()) / 4, kind, 2, 4, raw);
    }

    ModelChunk ModelChunk::Indices(const int datatype, const std::vector<unsigned>& indices)
    {
        // Data type 7 gives four bytes per index, 4 gives two, any other one.
        const size_t width = datatype == 7 ? 4 : datatype == 4 ? 2 : 1;
        std::string raw;
        // Keeps the first width bytes of each value's memory, which are its low-order bytes on a
        // little-endian host.
        for (const unsigned index : indices) raw += std::string(reinterpret_cast<const char*>(&index), width);
        // Index chunk id 6: index count, a zero, the data type, then the indices.
        return {6, Ints({Count(indices.size()), 0, datatype}) + raw};
    }

    ModelChunk ModelChunk::KeyValues(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        // Chunk id 7: the pair count, then each key and value on a line of its own.
        std::string lines = Ints({Count(pairs.size())});
        for (const auto& pair : pairs) lines += pair.first + "\n" + pair.second + "\n";
        return {7, lines};
    }

    ModelChunk ModelChunk::Animation(const std::vector<std::vector<float>>& frames)
    {
        std::string data = Ints({Count(frames.size())});
        for (const std::vector<float>& frame : frames)
        {
            // The optional fourth value is a yaw in degrees turned to radians; with three values
            // the frame is not turned. For 90 degrees, c is about 0 and s is 1.
            const float yaw = frame.size() > 3 ? frame[3] * 3.14159265f / 180 : 0;
            const float c = std::cos(yaw);
            const float s = std::sin(yaw);
            // The rows turn about y; the position lands in the last row with w 1.
            data += Floats({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, frame[0], frame[1], frame[2], 1});
        }
        return {8, data};
    }

    ModelChunk ModelChunk::Unknown(const int id, const std::string& data, const std::vector<ModelChunk>& kids)
    {
        return {id, data, kids};
    }

    // The quad's corners run (0,0), (1,0), (1,1), (0,1) with normals along +z; extra chunks such
    // as bone arrays are added after the four base arrays in the same surface.
    ModelChunk ModelChunk::Quad(const std::vector<ModelChunk>& extra)
    {
        std::vector<ModelChunk> arrays = {
            FloatArray(1, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
            FloatArray(2, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}),
            FloatArray(3, 2, {0, 0, 1, 0, 1, 1, 0, 1}),
            Indices(4, {0, 1, 2, 0, 2, 3}),
        };
        arrays.insert(arrays.end(), extra.begin(), extra.end());
        return Model({Surface(arrays)});
    }

    ModelChunk ModelChunk::Grid(const int triangles)
    {
        // Each cell is two triangles, so side is the square root of half the count, at least 1:
        // 200 triangles give a 10 by 10 grid of 121 vertices, and 1 triangle still gives one cell
        // of 2.
        const int side = std::max(1, static_cast<int>(std::sqrt(triangles / 2.0)));
        const int columns = side + 1;
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<float> texcoords;
        for (int y = 0; y <= side; ++y)
        {
            for (int x = 0; x <= side; ++x)
            {
                positions.insert(positions.end(), {static_cast<float>(x), static_cast<float>(y), 0});
                normals.insert(normals.end(), {0, 0, 1});
                texcoords.insert(texcoords.end(), {static_cast<float>(x) / side, static_cast<float>(y) / side});
            }
        }
        std::vector<unsigned> indices;
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                // Vertices run row by row, columns per row; each cell is cut along its diagonal
                // from corner to up + 1.
                const unsigned corner = static_cast<unsigned>(y * columns + x);
                const unsigned right = corner + 1;
                const unsigned up = corner + static_cast<unsigned>(columns);
                indices.insert(indices.end(), {corner, right, up + 1, corner, up + 1, up});
            }
        }
        // Two-byte indices reach only 65535, so larger grids switch to four-byte ones.
        const int datatype = positions.size() / 3 > 65535 ? 7 : 4;
        return Model({Surface({FloatArray(1, 3, positions), FloatArray(2, 3, normals), FloatArray(3, 2, texcoords),
                               Indices(datatype, indices)})});
    }
}
