// Reads an arbitrary byte string as a model file, the whole way Model::Load takes it,
// over the in-memory graphics driver; what loads is posed, skinned and instanced. Any
// fatal error ends the process, which the fuzzer counts as a failure.
#include <cstdint>

#include "Foundation/BankStream.h"
#include "FuzzInput.h"
#include "MemoryModels.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VeltraneFuzz::MemoryModelDriver* const driver = [] {
        SetLogMode(false);
        return new VeltraneFuzz::MemoryModelDriver;
    }();
    (void)driver;
    BankStream* const stream = VeltraneFuzz::StreamOf(data, size);
    if (!stream) return 0;
    Model* const model = Model::Load(stream);
    delete stream;
    if (!model) return 0;
    VeltraneFuzz::Exercise(model);
    model->Release();
    return 0;
}
