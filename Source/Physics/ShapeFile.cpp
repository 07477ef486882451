/*
 * Parses a versioned shape file from a Stream into a list of hull and mesh records. Read checks
 * the header and version, then calls ReadRecord once per counted record, and ReadRecord uses
 * ReadCount and ReadVertices. Each count is checked against the bytes left before anything is
 * reserved, and every coordinate and index is checked too. Any failure goes through Fail, so a
 * refused file leaves no records behind.
 */
#include "Physics/ShapeFile.h"

#include <cmath>
#include <cstdint>

#include "Foundation/Stream.h"

namespace Veltrane
{
    namespace
    {
        const std::string Damaged = "Error: Shape file is damaged.";
        const int VertexBytes = 12;
        const int TriangleBytes = 12;
        const int TypeBytes = 4;

        bool InRange(const int index, const int count) { return index >= 0 && index < count; }
    }

    bool ShapeFile::Fail(const std::string& text)
    {
        error = text;
        // Records read before the failure are dropped as well, so a failed Read always leaves
        // records empty and error set.
        records.clear();
        return false;
    }

    bool ShapeFile::ReadCount(Stream& stream, const int bytes, int& count)
    {
        // The bytes after the four-byte count itself. For example, with size 100 and position 20,
        // left is 76, so 6 vertices (72 bytes) pass and 7 (84) fail.
        const int64_t left = static_cast<int64_t>(stream.GetSize()) - stream.GetPos() - 4;
        count = stream.ReadInt();
        return count >= 0 && left >= 0 && static_cast<int64_t>(count) * bytes <= left;
    }

    bool ShapeFile::ReadVertices(Stream& stream, const int count, Record& record)
    {
        // The bytes are checked again here because a mesh reads its triangle count after its
        // vertex count was checked, which takes four of the bytes that check allowed.
        if (static_cast<int64_t>(count) * VertexBytes > static_cast<int64_t>(stream.GetSize()) - stream.GetPos())
            return false;
        record.vertices.reserve(count);
        for (int n = 0; n < count; ++n)
        {
            const float x = stream.ReadFloat();
            const float y = stream.ReadFloat();
            const float z = stream.ReadFloat();
            // The physics library's hulls and trees have no answer for these.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
            record.vertices.emplace_back(x, y, z);
        }
        return true;
    }

    bool ShapeFile::ReadRecord(Stream& stream)
    {
        if (static_cast<int64_t>(stream.GetSize()) - stream.GetPos() < TypeBytes) return false;
        Record record;
        record.type = stream.ReadInt();
        if (record.type == HullRecord)
        {
            int count = 0;
            if (!ReadCount(stream, VertexBytes, count) || !ReadVertices(stream, count, record)) return false;
        }
        else if (record.type == MeshRecord)
        {
            int vertices = 0;
            int triangles = 0;
            // A size of zero checks only the sign, because the triangles come after the vertices.
            // They are checked against the bytes left once the vertices are read.
            if (!ReadCount(stream, VertexBytes, vertices) || !ReadCount(stream, 0, triangles)) return false;
            if (!ReadVertices(stream, vertices, record)) return false;
            if (static_cast<int64_t>(triangles) * TriangleBytes >
                static_cast<int64_t>(stream.GetSize()) - stream.GetPos())
                return false;
            record.indices.reserve(static_cast<size_t>(triangles) * 3);
            for (int n = 0; n < triangles * 3; ++n)
            {
                const int index = stream.ReadInt();
                // Indices may refer only to this record's own vertices.
                if (!InRange(index, vertices)) return false;
                record.indices.push_back(index);
            }
        }
        // Any other type is kept with empty vectors, and nothing past its type is read.
        records.push_back(std::move(record));
        return true;
    }

    bool ShapeFile::Read(Stream& stream)
    {
        records.clear();
        error.clear();
        if (stream.ReadString() != "PHY") return Fail("Error: Shape file header not found.");
        if (stream.ReadInt() != Version) return Fail("Error: Unsupported shape file version.");
        int count = 0;
        // Each record takes at least its type's four bytes.
        if (!ReadCount(stream, TypeBytes, count)) return Fail(Damaged);
        for (int n = 0; n < count; ++n)
        {
            if (!ReadRecord(stream)) return Fail(Damaged);
        }
        return true;
    }
}
