#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Veltrane
{
    class Chunk;

    // Decides, before any entity is made, whether a model file's chunk tree can be read
    // as its ids say: every chunk's data holds what its id reads, arrays and indices
    // agree with their surface's vertices, and every known chunk stands under a parent
    // it can be read with. The bytes are those the tree's positions point into.
    class ModelFileCheck
    {
    public:
        typedef std::vector<std::pair<std::string, std::string>> Pairs;

        // Bytes per element of an attribute array's data type.
        static int ElementWidth(const int datatype);
        // Bytes per vertex of a known attribute kind (1 to 8), 0 for any other kind.
        static int KindBytes(const int kind);
        // Bytes per index of an index chunk's data type, or `current` for another type.
        static int IndexWidth(const int datatype, const int current);

        // True when the tree, whose top chunk is the root chunk, reads whole, and the
        // animation sequences it gives its nodes (a node's ancestors get an entry for
        // each of its sequences too) are no more entries than the file has bytes, so that
        // a small file cannot ask for a vast number of them.
        static bool Check(const Chunk& root, const int64_t bytes);
        // The key and value lines of a key-values chunk, read inside its data; false
        // when the data ends before the last line begins.
        static bool KeyValues(const Chunk& chunk, Pairs& pairs);
        // The int at the offset of a chunk's data, the offset known to be inside it.
        static int IntAt(const Chunk& chunk, const int offset);

    private:
        // What the enclosing chunk hands its children.
        enum class Parent
        {
            Top,
            Root,
            Model,
            Bone,
            Surface,
            None
        };

        bool nodeseen = false;

        bool CheckChunk(const Chunk& chunk, const Parent parent);
        bool CheckNode(const Chunk& chunk, const Parent parent);
        bool CheckSurface(const Chunk& chunk);
        static bool CheckIndices(const Chunk& chunk, const int vertices, int& width);
        bool CheckKids(const Chunk& chunk, const Parent parent);
        // At most as many sequence entries as a node and its descendants get; the total
        // of the subtree's entries is added to `total`.
        static int64_t Sequences(const Chunk& node, int64_t& total);
    };
}
