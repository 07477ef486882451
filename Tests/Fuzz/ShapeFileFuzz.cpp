// Reads an arbitrary byte string as a shape file, then checks that what the reader
// accepted is safe to hand to the physics library: whole triangles whose indices all
// name vertices of their own record, and nothing kept from a refused file.
#include <cstdint>
#include <memory>

#include "FuzzInput.h"
#include "Physics/ShapeFile.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<BankStream> stream(VeltraneFuzz::StreamOf(data, size));
    if (!stream) return 0;
    ShapeFile file;
    const bool read = file.Read(*stream);
    if (read != file.error.empty()) __builtin_trap();
    if (!read && !file.records.empty()) __builtin_trap();
    for (const ShapeFile::Record& record : file.records)
    {
        if (record.indices.size() % 3 != 0) __builtin_trap();
        for (const int index : record.indices)
        {
            if (index < 0 || static_cast<size_t>(index) >= record.vertices.size()) __builtin_trap();
        }
    }
    return 0;
}
