/*
 * Tests BankStream over Bank: an empty bank, writes that grow the bank, reads and seeks past the
 * end, and whether deleting the stream deletes its bank. Fatal overruns run in a child process
 * through ExpectOverrun, which checks the exact message and exit status 1. A delete hook sets a
 * flag that shows when a bank is deleted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::RunInChild;

namespace
{
    bool deleted = false;
    void NoteDeleted(Object*) { deleted = true; }

    void ExpectOverrun(void (*body)())
    {
        const auto outcome = RunInChild(body);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Error: Bankstream overrun error.\n");
    }
}

TEST(BankStream, AnEmptyBankIsAtItsEndAtOnce)
{
    std::unique_ptr<BankStream> stream(BankStream::Create(Bank::Create(0), true));
    EXPECT_EQ(stream->GetSize(), 0);
    EXPECT_TRUE(stream->EOF());
    stream->Seek(0);
    EXPECT_EQ(stream->GetPos(), 0);
    EXPECT_EQ(stream->ReadInt(), 0);
    ExpectOverrun([] { BankStream::Create(Bank::Create(0), true)->ReadUChar(); });
}

TEST(BankStream, WritingGrowsTheBankByExactlyWhatIsWritten)
{
    Bank* const bank = Bank::Create(4);
    std::unique_ptr<BankStream> stream(BankStream::Create(bank, false));
    // Starting from size 4: a short at 4 grows the bank to 6, a short at 3 overlaps bytes 3 and 4
    // and leaves it at 6, and an int at 6 grows it to 10.
    stream->Seek(4);
    stream->WriteUShort(1);
    EXPECT_EQ(bank->GetSize(), 6);
    stream->Seek(3);
    stream->WriteUShort(2);
    EXPECT_EQ(bank->GetSize(), 6);
    stream->Seek(6);
    stream->WriteInt(0x01020304);
    EXPECT_EQ(bank->GetSize(), 10);
    stream->Seek(6);
    EXPECT_EQ(stream->ReadInt(), 0x01020304);

    std::unique_ptr<BankStream> other(BankStream::Create(Bank::Create(4), true));
    other->Seek(3);
    // Here one byte overlaps and one is added, so 4 becomes 5.
    other->WriteUShort(7);
    EXPECT_EQ(other->GetSize(), 5);
    // This stream does not own its bank, so the bank outlives it and still holds the 2 written at
    // offset 3.
    stream.reset();
    EXPECT_EQ(bank->PeekShort(3), 2);
    delete bank;
}

TEST(BankStream, ReadsAndSeeksBeyondTheBankAreFatal)
{
    // Seeking to the size itself is allowed, as with offset 4 above; 6 is past a 4-byte bank.
    ExpectOverrun([] { BankStream::Create(Bank::Create(4), true)->Seek(6); });
    ExpectOverrun([] { BankStream::Create(Bank::Create(4), true)->Seek(-1); });
    ExpectOverrun([] {
        char buffer[8] = {};
        BankStream::Create(Bank::Create(4), true)->Read(buffer, 5);
    });
    ExpectOverrun([] {
        BankStream* const stream = BankStream::Create(Bank::Create(6), true);
        stream->Seek(6);
        stream->ReadUChar();
    });
}

TEST(BankStream, AnOwningStreamDeletesItsBank)
{
    deleted = false;
    Bank* const owned = Bank::Create(2);
    owned->AddRef();
    owned->AddHook(Object::DeleteHook, NoteDeleted);
    // Even with the extra reference, deleting an owning stream fires the bank's delete hook.
    delete BankStream::Create(owned, true);
    EXPECT_TRUE(deleted);

    deleted = false;
    Bank* const kept = Bank::Create(0);
    kept->AddHook(Object::DeleteHook, NoteDeleted);
    BankStream* const stream = BankStream::Create(kept, false);
    stream->WriteString("ok");
    delete stream;
    EXPECT_FALSE(deleted);
    EXPECT_EQ(kept->PeekString(0), "ok");
    kept->Release();
    EXPECT_TRUE(deleted);
}
