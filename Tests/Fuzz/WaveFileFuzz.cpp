// Reads an arbitrary byte string as a WAV file, as a sound's load does before anything
// reaches the sound library. No fatal-error hook here: any fatal error (a read past the
// end of the file) ends the process, which the fuzzer counts as a failure.
#include <cstdint>
#include <cstring>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Sound/WaveFile.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Bank* const bank = Bank::Create(static_cast<int>(size));
    if (size > 0) std::memcpy(bank->buf, data, size);
    BankStream* const stream = BankStream::Create(bank, true);
    WaveFile file;
    const bool accepted = file.Read(*stream);
    Bank* const samples = file.TakeData();
    // An accepted file has a format the library plays, whole frames and no more
    // samples than the file held.
    if (accepted)
    {
        const bool formatknown = file.format >= 1 && file.format <= 4 && file.frequency > 0;
        const int frame = file.channels * file.bits / 8;
        if (!formatknown || !samples || samples->GetSize() > static_cast<int>(size) || samples->GetSize() % frame != 0)
        {
            __builtin_trap();
        }
    }
    delete samples;
    delete stream;
    return 0;
}
