// Decompresses an arbitrary byte string as a compressed bank.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FatalReturn.h"
#include "Foundation/Bank.h"

using namespace Veltrane;

namespace
{
    struct BankDeleter
    {
        void operator()(Bank* bank) const { delete bank; }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VeltraneFuzz::InstallFatalReturn();
    if (size > (1u << 20)) return 0;
    std::unique_ptr<Bank, BankDeleter> packed(Bank::Create(static_cast<int>(size)));
    if (size > 0) std::memcpy(packed->buf, data, size);
    try
    {
        std::unique_ptr<Bank, BankDeleter> unpacked(packed->Decompress());
        // What comes out must be exactly what was announced.
        if (unpacked && static_cast<uint32_t>(unpacked->GetSize()) != static_cast<uint32_t>(packed->PeekInt(0))) __builtin_trap();
    }
    catch (const VeltraneFuzz::FatalError&)
    {
    }
    return 0;
}
