// Reads and validates an arbitrary byte string as a texture file, as a load does before
// it allocates anything. No fatal-error hook here: any fatal error (a read past the end
// of the file) ends the process, which the fuzzer counts as a failure.
#include <cstdint>

#include "FuzzInput.h"
#include "Graphics/TextureFile.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BankStream* const stream = VeltraneFuzz::StreamOf(data, size);
    if (!stream) return 0;
    TextureFile::Limits limits;
    limits.texture = 16384;
    limits.cubemap = 16384;
    TextureFile file;
    const bool accepted = file.Validate(*stream, limits);
    // An accepted file holds every byte its levels announce.
    if (accepted && TextureFile::LevelDataOffset(file.levels, file.width, file.height, file.depth, file.format,
                        file.CountFaces()) - TextureFile::RecordHeaderSize > static_cast<int64_t>(size))
    {
        __builtin_trap();
    }
    if (accepted != file.error.empty()) __builtin_trap();
    delete stream;
    return 0;
}
