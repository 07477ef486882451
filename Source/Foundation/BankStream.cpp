/*
 * Implements a cursor over a Bank: reads copy from bank->buf at pos and are fatal past the size,
 * while writes grow the bank through Resize and advance pos. When owns is set, the destructor
 * deletes the bank.
 */
#include "Foundation/BankStream.h"

#include <climits>
#include <cstring>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"

namespace Veltrane
{
    BankStream::~BankStream()
    {
        if (owns && bank)
        {
            delete bank;
            bank = nullptr;
        }
    }

    BankStream* BankStream::Create(Bank* bank, const bool owns)
    {
        BankStream* const stream = new BankStream;
        stream->bank = bank;
        stream->owns = owns;
        return stream;
    }

    int BankStream::GetPos() { return pos; }

    // A null bank counts as empty, so EOF is already true at position 0.
    int BankStream::GetSize() { return bank ? bank->GetSize() : 0; }

    bool BankStream::EOF() { return pos >= GetSize(); }

    void BankStream::Seek(const int position)
    {
        // A negative cursor would let the next transfer reach before the bank.
        if (position < 0 || position > GetSize()) Debug::Error("Bankstream overrun error.");
        pos = position;
    }

    void BankStream::Read(const void* data, const int count)
    {
        if (count < 0) Debug::Error("Illegal stream read size.");
        // The sum is taken in long long, so a large count cannot wrap past the check.
        if (static_cast<long long>(pos) + count > GetSize()) Debug::Error("Bankstream overrun error.");
        if (count > 0) std::memcpy(const_cast<void*>(data), bank->buf + pos, static_cast<size_t>(count));
        pos += count;
    }

    void BankStream::Write(const void* data, const int count)
    {
        if (count < 0) Debug::Error("Illegal stream write size.");
        // An empty write returns before touching the bank.
        if (count == 0) return;
        const long long end = static_cast<long long>(pos) + count;
        if (end > INT_MAX) Debug::Error("Bank resize error.");
        // Resize is called only when the write runs past the end, and its capacity growth keeps
        // repeated small writes cheap.
        if (end > bank->GetSize()) bank->Resize(static_cast<int>(end));
        std::memcpy(bank->buf + pos, data, static_cast<size_t>(count));
        pos = static_cast<int>(end);
    }
}
