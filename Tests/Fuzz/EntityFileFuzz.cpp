// Reads an arbitrary byte string as an entity file, the way Model::Load reads a ".ser"
// path, over the in-memory graphics driver; what loads is posed, skinned and
// instanced. Only "Invalid class id N" may end an input: it is thrown out of the
// reader, which leaves the entities it had made (so this fuzzer runs without leak
// detection); any other fatal error ends the process, a failure.
#include <cstdint>

#include "Entities/ModelFactory.h"
#include "Foundation/BankStream.h"
#include "FuzzInput.h"
#include "MemoryModels.h"

using namespace Veltrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        SetLogMode(false);
        new VeltraneFuzz::MemoryModelDriver;
        System::AddHook(System::DebugErrorHook, VeltraneFuzz::ThrowInvalidClass);
        return true;
    }();
    (void)installed;
    BankStream* const stream = VeltraneFuzz::StreamOf(data, size);
    if (!stream) return 0;
    ModelFactory* const factory = new ModelFactory;
    try
    {
        if (factory->ReloadEntityFile(stream))
        {
            Model* const model = static_cast<Model*>(factory->Instance());
            VeltraneFuzz::Exercise(model);
            model->Release();
        }
    }
    catch (const VeltraneFuzz::InvalidClass&)
    {
    }
    delete stream;
    factory->Release();
    return 0;
}
