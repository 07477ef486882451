// Loads every file of a folder as a model file (or, with "ser", as an entity file)
// through the OpenGL 2 driver, then poses, skins and instances it as the fuzzers do.
// Run over the model fuzzers' corpora, so that what the readers accept is shown to
// load and upload without a GL error. "Invalid class id N" ends one entity file's
// load; any other fatal error ends the run with status 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusLoading.h"
#include "MemoryModels.h"

using namespace Veltrane;

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ModelLoadCorpus folder extension\n");
        return 2;
    }
    if (!VeltraneFuzz::StartGraphics("ModelLoadCorpus")) return 1;
    System::AddHook(System::DebugErrorHook, VeltraneFuzz::ThrowInvalidClass);
    const std::string copy = "/tmp/veltrane-model-corpus." + std::string(argv[2]);
    int loaded = 0;
    const std::vector<std::string> files = VeltraneFuzz::Files(argv[1]);
    for (const std::string& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        std::ofstream(copy, std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
        try
        {
            Model* const model = Model::Load(copy, Asset::Unmanaged);
            if (!model) continue;
            VeltraneFuzz::Exercise(model);
            model->Release();
            ++loaded;
        }
        catch (const VeltraneFuzz::InvalidClass&)
        {
        }
    }
    std::remove(copy.c_str());
    std::printf("ModelLoadCorpus: %d of %zu files loaded\n", loaded, files.size());
    return 0;
}
