/*
 * Proves that a model file's chunk tree can be read by ModelFactory before any entity exists.
 * Check walks the tree once with CheckChunk, handing each chunk a Parent value for what its parent
 * will be when read. CheckNode, CheckSurface and CheckIndices test sizes, counts and index ranges.
 * Sequences then totals the animation entries the reader may allocate. nodeseen lives in the
 * instance that Check makes, so each file starts fresh.
 */
#include "Entities/ModelFileCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Entities/Chunk.h"
#include "Foundation/Bank.h"

namespace Veltrane
{
    namespace
    {
        // Bytes of a node's matrix; a bone adds four for its index.
        const int NodeRecord = 64;
        // Bytes of one animation frame's matrix.
        const int FrameSize = 64;

        // The largest of the indices of one width; 0 for none. Blocks of a fixed length
        // let the compiler scan a large mesh's indices many at a time.
        template <typename Index> uint32_t Largest(const char* bytes, const int count)
        {
            constexpr int Block = 64;
            const Index* const indices = reinterpret_cast<const Index*>(bytes);
            Index largest = 0;
            int k = 0;
            for (; k + Block <= count; k += Block)
            {
                Index block = 0;
                for (int lane = 0; lane < Block; ++lane) block = std::max(block, indices[k + lane]);
                largest = std::max(largest, block);
            }
            // Indices after the last whole block are taken one at a time; with fewer than 64, only
            // this loop runs.
            for (; k < count; ++k) largest = std::max(largest, indices[k]);
            return largest;
        }
    }

    int ModelFileCheck::ElementWidth(const int datatype)
    {
        switch (datatype)
        {
        case 4: return 2;
        case 7:
        case 8: return 4;
        case 9: return 8;
        default: return 1;
        }
    }

    int ModelFileCheck::KindBytes(const int kind)
    {
        // These match the Kinds table in ModelFactory: three floats are 12 bytes, two are 8, and
        // four bytes are 4.
        static const int bytes[] = {0, 12, 12, 8, 4, 12, 12, 4, 4};
        return kind >= 1 && kind <= 8 ? bytes[kind] : 0;
    }

    int ModelFileCheck::IndexWidth(const int datatype, const int current)
    {
        switch (datatype)
        {
        case 7: return 4;
        case 4: return 2;
        case 2: return 1;
        // An unknown type keeps the width of the chunk before, as the reader keeps the surface's
        // width.
        default: return current;
        }
    }

    int ModelFileCheck::IntAt(const Chunk& chunk, const int offset)
    {
        int value;
        std::memcpy(&value, chunk.data->buf + offset, sizeof value);
        return value;
    }

    bool ModelFileCheck::Check(const Chunk& root, const int64_t bytes)
    {
        // A fresh instance, so nodeseen starts false for each file.
        ModelFileCheck check;
        if (!check.CheckChunk(root, Parent::Top)) return false;
        int64_t total = 0;
        for (const Chunk* const kid : root.kids)
            if (kid->id >= 2 && kid->id <= 4) Sequences(*kid, total);
        return total <= bytes;
    }

    // A node's own sequences come after those its descendants gave it, which are as
    // many as its longest child's.
    int64_t ModelFileCheck::Sequences(const Chunk& node, int64_t& total)
    {
        int64_t own = 0;
        int64_t longest = 0;
        for (const Chunk* const kid : node.kids)
        {
            if (kid->id == 8) ++own;
            if (kid->id >= 2 && kid->id <= 4) longest = std::max(longest, Sequences(*kid, total));
        }
        // A model with one animation whose child bone has three gets at most 1 + 3 = 4 entries and
        // the bone 3, for a total of 7, matching how ReadAnimation pads ancestors.
        total += own + longest;
        return own + longest;
    }

    bool ModelFileCheck::CheckKids(const Chunk& chunk, const Parent parent)
    {
        for (const Chunk* const kid : chunk.kids)
            if (!CheckChunk(*kid, parent)) return false;
        return true;
    }

    bool ModelFileCheck::CheckChunk(const Chunk& chunk, const Parent parent)
    {
        // Key values and animations may stand under either kind of node.
        const bool node = parent == Parent::Model || parent == Parent::Bone;
        switch (chunk.id)
        {
        // The root stands only at the top and must hold the int that ReadChunk reads.
        case 1: return parent == Parent::Top && chunk.size >= 4 && CheckKids(chunk, Parent::Root);
        case 2:
        case 3:
        case 4: return CheckNode(chunk, parent);
        // Arrays are read with their surface, which knows the vertex count.
        case 5:
        // Vertex and index chunks may hold only unknown chunks.
        case 6: return parent == Parent::Surface && CheckKids(chunk, Parent::None);
        case 7:
        {
            Pairs pairs;
            // Parsed into a throwaway list, so malformed lines fail here rather than in the
            // reader.
            return (node || parent == Parent::Surface) && KeyValues(chunk, pairs) &&
                   CheckKids(chunk, Parent::None);
        }
        case 8:
        {
            if (!node || chunk.size < 4) return false;
            const int frames = IntAt(chunk, 0);
            // Frames must fit after the count: a 132-byte chunk leaves 128 bytes, room for at most
            // two 64-byte frames.
            return frames >= 0 && frames <= (chunk.size - 4) / FrameSize && CheckKids(chunk, Parent::None);
        }
        case 10: return parent == Parent::Model && CheckSurface(chunk) && CheckKids(chunk, Parent::Surface);
        // Unknown chunks may stand anywhere but the top. Their kids get None, where every known id
        // fails, so nothing known is read under them.
        default: return parent != Parent::Top && CheckKids(chunk, Parent::None);
        }
    }

    // The first node is the prototype: it must be a model, and no other node may stand
    // outside it.
    bool ModelFileCheck::CheckNode(const Chunk& chunk, const Parent parent)
    {
        const bool bone = chunk.id == 4;
        // A second top-level node would stand outside the prototype.
        if (parent == Parent::Root && nodeseen) return false;
        if (parent != Parent::Root && parent != Parent::Model && parent != Parent::Bone) return false;
        // The first node must not be a bone, because ReadNode reads the prototype's matrix for
        // every bone.
        if (!nodeseen && bone) return false;
        nodeseen = true;
        if (chunk.size < NodeRecord + (bone ? 4 : 0)) return false;
        return CheckKids(chunk, bone ? Parent::Bone : Parent::Model);
    }

    bool ModelFileCheck::CheckSurface(const Chunk& chunk)
    {
        // Stays -1 until a known vertex array gives the count.
        int vertices = -1;
        for (const Chunk* const kid : chunk.kids)
        {
            if (kid->id != 5) continue;
            const int count = kid->header[0];
            const int kind = kid->header[1];
            const int elements = kid->header[3];
            if (count < 0 || elements < 0) return false;
            const int64_t pervertex = static_cast<int64_t>(elements) * ElementWidth(kid->header[2]);
            // Divided rather than multiplied, so a huge count cannot overflow: 1200 bytes for 100
            // vertices allow 12 bytes each.
            if (count > 0 && pervertex > kid->data->GetSize() / count) return false;
            // Arrays of unknown kind are only size-checked and take no part in the vertex count.
            if (KindBytes(kind) == 0) continue;
            if (pervertex * count != static_cast<int64_t>(KindBytes(kind)) * count) return false;
            // Every known array must have the same count.
            if (vertices >= 0 && count != vertices) return false;
            vertices = count;
        }
        // Starts at two and is carried from index chunk to index chunk.
        int width = 2;
        for (const Chunk* const kid : chunk.kids)
            if (kid->id == 6 && !CheckIndices(*kid, vertices < 0 ? 0 : vertices, width)) return false;
        return true;
    }

    bool ModelFileCheck::CheckIndices(const Chunk& chunk, const int vertices, int& width)
    {
        const int count = chunk.header[0];
        const int read = IndexWidth(chunk.header[2], width);
        // One-byte indices are kept as two-byte ones, the width a later chunk may keep.
        width = read == 1 ? 2 : read;
        // The count is bounded by the data at the width read; one-byte data holds one index per
        // byte.
        if (count < 0 || count > chunk.data->GetSize() / read) return false;
        const char* const bytes = chunk.data->buf;
        switch (read)
        {
        case 1: return count == 0 || Largest<uint8_t>(bytes, count) < static_cast<uint32_t>(vertices);
        case 2: return count == 0 || Largest<uint16_t>(bytes, count) < static_cast<uint32_t>(vertices);
        default: return count == 0 || Largest<uint32_t>(bytes, count) < static_cast<uint32_t>(vertices);
        }
    }

    // Lines end as the stream's ReadLine ends them (NUL, LF, CR or CR LF), or at the end
    // of the chunk's data, which no line reads past.
    bool ModelFileCheck::KeyValues(const Chunk& chunk, Pairs& pairs)
    {
        if (chunk.size < 4) return false;
        const int count = IntAt(chunk, 0);
        const char* p = chunk.data->buf + 4;
        const char* const end = chunk.data->buf + chunk.size;
        // Every line needs at least one byte left when it begins, so count pairs need at least 2 ×
        // count bytes; this also bounds the reserve below.
        if (count < 0 || count > (end - p) / 2) return false;
        pairs.clear();
        pairs.reserve(static_cast<size_t>(count));
        std::string lines[2];
        for (int line = 0; line < 2 * count; ++line)
        {
            if (p >= end) return false;
            const char* stop = p;
            while (stop < end && *stop != 0 && *stop != 10 && *stop != 13) ++stop;
            // Keys and values alternate in two reused strings, and a pair is kept once its value
            // line is read.
            std::string& text = lines[line % 2];
            text.assign(p, stop);
            p = stop;
            if (p < end)
            {
                const char terminator = *p++;
                // CR followed by LF ends one line, not two.
                if (terminator == 13 && p < end && *p == 10) ++p;
            }
            if (line % 2 == 1) pairs.emplace_back(lines[0], lines[1]);
        }
        return true;
    }
}
