#pragma once

#include <vector>

namespace Veltrane
{
    class Stream;

    // One chunk of a model file's tree: the header and where the data lies, with its
    // children in file order. The headers are read first, the data afterwards.
    class Chunk
    {
    public:
        // Trees deeper than this are refused; every reader of model and entity files
        // holds to the same limit, so that no file can exhaust the stack.
        static constexpr int MaxNesting = 1024;
        static constexpr int HeaderSize = 12;

        int id = 0;
        // Stream position of the chunk's data.
        int position = 0;
        int size = 0;
        int kidcount = 0;
        std::vector<Chunk*> kids;

        Chunk() = default;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        virtual ~Chunk();

        // Reads the header and the children's headers, seeking over the data. False when
        // a header or data runs past the stream's end, a child count is more than the
        // bytes left can hold, or the tree is nested deeper than MaxNesting; whatever
        // was read stays in the tree for its destructor.
        bool Read(Stream* stream, const int depth = 1);
    };
}
