// Writes the seed corpus of the surface block fuzzer: the blocks of a few small
// surfaces, with and without indices, colours, tangents and wide indices.
#include <cstdio>
#include <functional>
#include <string>

#include "Foundation/BankStream.h"
#include "MemoryGraphics.h"

using namespace Veltrane;

namespace
{
    // Serializes into a bank that starts empty and writes its bytes to the path. Returns false if
    // the file will not open or fewer bytes than the bank's size are written.
    bool Save(Surface* surface, const std::string& path)
    {
        Bank* const bank = Bank::Create(0);
        BankStream* const stream = BankStream::Create(bank, true);
        surface->Serialize(stream);
        FILE* const file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bank->buf, 1, bank->GetSize(), file) ==
                                         static_cast<size_t>(bank->GetSize());
        // The file is closed only when it was opened.
        if (file) std::fclose(file);
        delete stream;
        return written;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SurfaceCorpus folder\n");
        return 2;
    }
    // Lives for all of main; every surface is made by its CreateSurface.
    VeltraneFuzz::MemoryGraphicsDriver driver;
    // Each name becomes a file name in the folder, and each function fills a fresh surface.
    const std::pair<const char*, std::function<void(Surface*)>> surfaces[] = {
        {"empty", [](Surface*) {}},
        {"triangle", [](Surface* s) {
             s->AddVertex(0, 0, 0, 0, 0, 1);
             s->AddVertex(1, 0, 0, 0, 0, 1);
             s->AddVertex(0, 1, 0, 0, 0, 1);
             s->AddTriangle(0, 1, 2);
         }},
        {"quad", [](Surface* s) {
             // The first two vertices take more arguments than the last two.
             s->AddVertex(0, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.5f, 1, 0, 0, 1);
             s->AddVertex(1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1);
             s->AddVertex(1, 1, 0, 0, 0, 1, 1, 1);
             s->AddVertex(0, 1, 0, 0, 0, 1, 0, 1);
             s->AddTriangle(0, 1, 2);
             s->AddTriangle(0, 2, 3);
             // Called last, once all four vertices and both triangles exist.
             s->UpdateTangentsAndBinormals();
         }},
        {"points", [](Surface* s) {
             // Eight vertices and no triangles, a block with no indices.
             for (int i = 0; i < 8; ++i) s->AddVertex(static_cast<float>(i), 0, 0);
         }},
        {"wide", [](Surface* s) {
             for (int i = 0; i < 4; ++i) s->AddVertex(static_cast<float>(i), 1, 0);
             s->AddTriangle(0, 1, 2);
             // 70000 does not fit in 16 bits. The index is then set back to 3 so it names one of
             // the four vertices.
             s->SetIndiceVertex(0, 70000);
             s->SetIndiceVertex(0, 3);
         }},
    };
    for (const auto& [name, fill] : surfaces)
    {
        Surface* const surface = driver.CreateSurface();
        fill(surface);
        const bool saved = Save(surface, std::string(argv[1]) + "/" + name);
        // The surface is released before the failure check, so a failed save leaves nothing
        // behind.
        surface->Release();
        if (!saved) return 1;
    }
    return 0;
}
