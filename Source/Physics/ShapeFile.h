#pragma once

#include <string>
#include <vector>

#include "Math/Vec3.h"

namespace Veltrane
{
    class Stream;

    // The records of a shape file, read whole and checked before any collision is made:
    // a count that the bytes left cannot hold, a coordinate that is not a finite number
    // or an index outside its record's vertices refuses the file instead of reaching the
    // physics library.
    class ShapeFile
    {
    public:
        struct Record
        {
            int type = 0;
            std::vector<Vec3> vertices;
            // Three per triangle; mesh records only.
            std::vector<int> indices;
        };

        static constexpr int Version = 2;
        static constexpr int HullRecord = 5;
        static constexpr int MeshRecord = 6;

        std::vector<Record> records;
        // The line to print when Read fails.
        std::string error;

        bool Read(Stream& stream);

    private:
        bool Fail(const std::string& text);
        // A count read from the stream that the bytes left hold at `bytes` bytes each.
        bool ReadCount(Stream& stream, const int bytes, int& count);
        bool ReadVertices(Stream& stream, const int count, Record& record);
        bool ReadRecord(Stream& stream);
    };
}
