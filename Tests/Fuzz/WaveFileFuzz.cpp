// Reads an arbitrary byte string as a WAV file, as a sound's load does before anything
// reaches the sound library. No fatal-error hook here: any fatal error (a read past the
// end of the file) ends the process, which the fuzzer counts as a failure.
#include <cstdint>

#include "FuzzInput.h"
#include "Sound/WaveFile.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BankStream* const stream = VeltraneFuzz::StreamOf(data, size);
    if (!stream) return 0;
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
