// Parses an arbitrary byte string as a scene file, with and without the script blocks of
// version 10. The parse raises no fatal error; what it accepts stays inside the bytes.
#include <cstdint>

#include "Foundation/System.h"
#include "Scene/SceneFile.h"

using namespace Veltrane;

namespace
{
    void Check(const SceneRecord& record, const int depth)
    {
        if (depth > SceneFile::MaxDepth) __builtin_trap();
        for (const SceneFace& face : record.faces)
        {
            for (const SceneCorner& corner : face.corners)
            {
                if (corner.index < 0 || static_cast<size_t>(corner.index) >= record.vertices.size()) __builtin_trap();
            }
        }
        for (const SceneRecord& child : record.children) Check(child, depth + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetLogMode(false);
    for (const bool blocks : {false, true})
    {
        SceneFile file;
        if (!file.Parse(data, size, blocks)) continue;
        const uint64_t bytes = SceneFile::LightmapBytes(file.lightmapsize);
        for (const int offset : file.lightmaps)
        {
            if (offset < 0 || static_cast<uint64_t>(offset) + bytes > size) __builtin_trap();
        }
        for (const SceneRecord& record : file.records) Check(record, 1);
    }
    return 0;
}
