#pragma once

#include <vector>

namespace Veltrane
{
    class Bank;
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
        // Filled by ReadData: the ints in front of an attribute array's or index list's
        // bytes, and the bytes after them (the whole data of other chunks), read in one
        // go so that they can become the array's bank as they are. Owned until taken.
        int header[4] = {0, 0, 0, 0};
        Bank* data = nullptr;

        Chunk() = default;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        virtual ~Chunk();

        // Reads the header and the children's headers, seeking over the data. False when
        // a header or data runs past the stream's end, a child count is more than the
        // bytes left can hold, or the tree is nested deeper than MaxNesting; whatever
        // was read stays in the tree for its destructor.
        bool Read(Stream* stream, const int depth = 1);
        // Reads the data of the chunk and its children; false when an array or index
        // chunk is too short for the ints in front of its bytes.
        bool ReadData(Stream* stream);
        // How many ints stand in front of the bytes of a chunk of the id.
        static int HeaderInts(const int id);
    };
}
