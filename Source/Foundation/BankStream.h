#pragma once

#include "Foundation/Stream.h"

namespace Veltrane
{
    class Bank;

    // A stream over the bytes of a bank: reading past the end is fatal, writing past
    // the end grows the bank by exactly what is written.
    class BankStream : public Stream
    {
    public:
        int pos = 0;
        Bank* bank = nullptr;
        bool owns = false;

        virtual ~BankStream();

        static BankStream* Create(Bank* bank, const bool owns);

        int GetPos() override;
        void Seek(const int position) override;
        int GetSize() override;
        bool EOF() override;
        void Read(const void* data, const int count) override;
        void Write(const void* data, const int count) override;
    };
}
