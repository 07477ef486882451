#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"

namespace VeltraneFuzz
{
    // The fuzzer's bytes as a file stream that owns its copy of them; null for inputs
    // above 1 MB, which the readers would only spend time on.
    inline Veltrane::BankStream* StreamOf(const uint8_t* data, size_t size)
    {
        if (size > (1u << 20)) return nullptr;
        Veltrane::Bank* const bank = Veltrane::Bank::Create(static_cast<int>(size));
        if (size > 0) std::memcpy(bank->buf, data, size);
        return Veltrane::BankStream::Create(bank, true);
    }
}
