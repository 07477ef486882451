// Reads an arbitrary byte string as a serialized surface block, then checks that what
// was kept holds together: every array covers exactly the vertices, every index names
// one, the surface's operations run on it, and it writes back to a block that reads
// the same. Any fatal error ends the process, which the fuzzer counts as a failure.
#include <cstdint>
#include <cstring>

#include "Foundation/BankStream.h"
#include "MemoryGraphics.h"

using namespace Veltrane;

namespace
{
    Bank* Write(Surface* surface)
    {
        Bank* const bank = Bank::Create(0);
        BankStream* const stream = BankStream::Create(bank, false);
        surface->Serialize(stream);
        delete stream;
        return bank;
    }

    Surface* Read(Bank* bank)
    {
        BankStream* const stream = BankStream::Create(bank, false);
        Surface* const surface = Surface::Create();
        surface->Deserialize(stream);
        delete stream;
        return surface;
    }

    void Check(Surface* surface)
    {
        const int vertices = surface->CountVertices();
        const int sizes[Surface::SlotCount] = {12, 12, 8, 8, 0, 4, 12, 12, 4, 4};
        for (int slot = 0; slot < Surface::SlotCount; ++slot)
            if (surface->arrays[slot] && surface->arrays[slot]->bank->GetSize() != vertices * sizes[slot])
                __builtin_trap();
        for (int index = 0; index < surface->CountIndices(); ++index)
        {
            const int vertex = surface->GetIndiceVertex(index);
            if (vertex < 0 || vertex >= vertices) __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VeltraneFuzz::MemoryGraphicsDriver* const driver = new VeltraneFuzz::MemoryGraphicsDriver;
    (void)driver;
    if (size > (1u << 20)) return 0;
    Bank* const input = Bank::Create(static_cast<int>(size));
    if (size > 0) std::memcpy(input->buf, data, size);
    Surface* const surface = Read(input);
    delete input;
    Check(surface);

    Bank* const first = Write(surface);
    Surface* const again = Read(first);
    Bank* const second = Write(again);
    if (first->GetSize() != second->GetSize() || std::memcmp(first->buf, second->buf, first->GetSize()) != 0)
        __builtin_trap();
    delete first;
    delete second;
    again->Release();

    surface->UpdateNormals();
    surface->Optimize(0.01f);
    Check(surface);
    surface->Release();
    return 0;
}
