// Skinning 100,000 vertices of four influences over 64 bones (Surface::UpdateSkinning)
// against the same arithmetic written by hand on the raw arrays, both on the memory
// graphics driver; and Model::Load of a 100,000-triangle file, unmanaged, against
// reading its bytes: the load up to its filled arrays, then the later phases apart
// (bounds, pick shape, upload). Times are the thread's processor time, and a ratio is
// the median of the rounds' own ratios, as the machine is shared.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Entities/Bone.h"
#include "Entities/Model.h"
#include "Fixtures/ModelFileFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Fuzz/MemoryModels.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/VertexArray.h"
#include "Platform/SDL/SDLWindow.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    const int Vertices = 100000;
    const int BoneCount = 64;
    const int Triangles = 100000;
    // An odd count, so the sorted vector's middle element is the exact median: of 21 times, Median
    // picks the 11th (index 21 / 2 = 10).
    const int RoundCount = 21;
    // Each measured loop stores one result here; a volatile store keeps the results observable, so
    // the work behind them counts as used.
    volatile float sink = 0;

    // Creates the array through the surface's own driver, sizes its bank to `bytes` and installs
    // it in `slot`. Callers pass the element size times the vertex count, e.g. 3 floats = 12 bytes
    // per vertex.
    VertexArray* MakeArray(Surface* surface, const int slot, const int datatype, const int elements, const int bytes)
    {
        VertexArray* const array = surface->driver->CreateVertexArray(slot, datatype, elements);
        array->bank->Resize(bytes);
        surface->arrays[slot] = array;
        return array;
    }

    // A root of 64 posed bones over a surface whose vertices each have four of them.
    struct Skeleton
    {
        Model* root = Model::Create();
        Surface* surface = root->AddSurface();
        std::vector<Bone*> bones;
        // Skinned output, positions in the first 3 * Vertices floats and normals from that offset
        // on, as ByHand writes them.
        std::vector<float> out = std::vector<float>(3 * Vertices * 2);

        Skeleton()
        {
            root->isfileroot = true;
            root->SetPosition(1, 2, 3);
            for (int b = 0; b < BoneCount; ++b)
            {
                Bone* const bone = Bone::Create(root);
                bone->boneindex = b;
                bone->loadedfromfile = true;
                bone->SetPosition(static_cast<float>(b), 0, 0);
                // The inverse bind matrix is taken at the bone's rest position, before the Turn
                // below. For each bone, the later turn is then the only offset skinning has to
                // apply.
                bone->inversebindmatrix = bone->mat.Inverse() * root->mat;
                // Runs after boneindex is set, since the root's bone array is filled from this
                // bone.
                bone->PopulateFileRootBoneArray(root);
                bone->Turn(5.0f * b, 3, 0);
                bones.push_back(bone);
            }
            // A fixed seed, so every run skins the same positions and the same bone slots.
            std::mt19937 random(3);
            std::uniform_real_distribution<float> coordinate(-10, 10);
            std::uniform_int_distribution<int> slot(0, BoneCount - 1);
            float* const positions = reinterpret_cast<float*>(MakeArray(surface, Surface::Position, VertexArray::Float, 3, 12 * Vertices)->bank->buf);
            float* const normals = reinterpret_cast<float*>(MakeArray(surface, Surface::Normal, VertexArray::Float, 3, 12 * Vertices)->bank->buf);
            unsigned char* const weights = reinterpret_cast<unsigned char*>(MakeArray(surface, Surface::BoneWeights, VertexArray::UnsignedByte, 4, 4 * Vertices)->bank->buf);
            unsigned char* const indices = reinterpret_cast<unsigned char*>(MakeArray(surface, Surface::BoneIndices, VertexArray::UnsignedByte, 4, 4 * Vertices)->bank->buf);
            for (int v = 0; v < Vertices; ++v)
            {
                for (int c = 0; c < 3; ++c)
                {
                    positions[3 * v + c] = coordinate(random);
                    normals[3 * v + c] = c == 1 ? 1.0f : 0.0f;
                }
                // 64 + 64 + 64 + 63 = 255, so the four weights divided by 255 sum to 1 and
                // ByHand's total comes to 1.
                const unsigned char shares[4] = {64, 64, 64, 63};
                for (int k = 0; k < 4; ++k)
                {
                    weights[4 * v + k] = shares[k];
                    indices[4 * v + k] = static_cast<unsigned char>(slot(random));
                }
            }
        }

        // The same skinning written out on the raw arrays.
        void ByHand()
        {
            // 12 floats per bone: the x, y, z of rows i, j, k and t. The fourth column is dropped,
            // as the skin transform is affine.
            float skins[BoneCount][12];
            const Mat4 inverse = root->mat.Inverse();
            for (int b = 0; b < BoneCount; ++b)
            {
                // Takes a root-space vertex through the bone's inverse bind pose and its current
                // pose, and back into the root's space.
                const Mat4 m = inverse * bones[b]->mat * bones[b]->inversebindmatrix;
                const float values[12] = {m.i.x, m.i.y, m.i.z, m.j.x, m.j.y, m.j.z, m.k.x, m.k.y, m.k.z, m.t.x, m.t.y, m.t.z};
                std::memcpy(skins[b], values, sizeof values);
            }
            const float* const p = reinterpret_cast<const float*>(surface->arrays[Surface::Position]->bank->buf);
            const float* const n = reinterpret_cast<const float*>(surface->arrays[Surface::Normal]->bank->buf);
            const unsigned char* const w = reinterpret_cast<const unsigned char*>(surface->arrays[Surface::BoneWeights]->bank->buf);
            const unsigned char* const i = reinterpret_cast<const unsigned char*>(surface->arrays[Surface::BoneIndices]->bank->buf);
            float* const sp = out.data();
            float* const sn = out.data() + 3 * Vertices;
            for (int v = 0; v < Vertices; ++v)
            {
                float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0, total = 0;
                const float x = p[3 * v], y = p[3 * v + 1], z = p[3 * v + 2];
                const float a = n[3 * v], b = n[3 * v + 1], c = n[3 * v + 2];
                for (int k = 0; k < 4; ++k)
                {
                    // An influence of weight zero adds nothing and is skipped. Such a slot also
                    // adds nothing to total.
                    if (w[4 * v + k] == 0) continue;
                    const float* const s = skins[i[4 * v + k]];
                    const float weight = w[4 * v + k] / 255.0f;
                    // Row-vector order: the result is x * i + y * j + z * k + t, read from indices
                    // 0, 3, 6 and 9 for x.
                    px += weight * (x * s[0] + y * s[3] + z * s[6] + s[9]);
                    py += weight * (x * s[1] + y * s[4] + z * s[7] + s[10]);
                    pz += weight * (x * s[2] + y * s[5] + z * s[8] + s[11]);
                    // Normals take only the 3 x 3 part (no translation) and are not renormalized
                    // afterwards.
                    nx += weight * (a * s[0] + b * s[3] + c * s[6]);
                    ny += weight * (a * s[1] + b * s[4] + c * s[7]);
                    nz += weight * (a * s[2] + b * s[5] + c * s[8]);
                    total += weight;
                }
                // A vertex with all four weights zero keeps whatever `out` already held. Otherwise
                // the division rescales the weights so that they sum to 1.
                if (total == 0) continue;
                sp[3 * v] = px / total;
                sp[3 * v + 1] = py / total;
                sp[3 * v + 2] = pz / total;
                sn[3 * v] = nx / total;
                sn[3 * v + 1] = ny / total;
                sn[3 * v + 2] = nz / total;
            }
            sink = sp[0];
        }
    };

    double Seconds(const std::function<void()>& work)
    {
        // Processor time of this thread only, so time lost while the process waits for a processor
        // is left out.
        const double start = VeltraneBench::ThreadSeconds();
        work();
        return VeltraneBench::ThreadSeconds() - start;
    }

    // Sorts a copy. For an even count it takes the upper of the two middle values. An empty vector
    // has no element to return.
    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    // Median time of each step over the rounds, each round running the steps in turn.
    std::vector<std::vector<double>> Rounds(const std::vector<std::function<void()>>& steps)
    {
        // Indexed as times[step][round].
        std::vector<std::vector<double>> times(steps.size());
        for (int round = 0; round < RoundCount; ++round)
            for (size_t step = 0; step < steps.size(); ++step) times[step].push_back(Seconds(steps[step]));
        return times;
    }

    // The median over the rounds of f(round's times).
    double MedianOf(const std::vector<std::vector<double>>& times, const std::function<double(size_t)>& f)
    {
        std::vector<double> values;
        // The round count comes from the first step's list; every step has one time per round.
        for (size_t round = 0; round < times[0].size(); ++round) values.push_back(f(round));
        return Median(values);
    }

    // The reference cost: the whole file read into memory and nothing parsed. `sink = bytes[0]`
    // needs a non-empty file.
    void ReadBytes(const std::string& path)
    {
        Stream* const stream = FileSystem::ReadFile(path);
        std::vector<char> bytes(static_cast<size_t>(stream->GetSize()));
        stream->Read(bytes.data(), stream->GetSize());
        delete stream;
        sink = bytes[0];
    }
}

int main()
{
    SetLogMode(false);
    VeltraneFuzz::MemoryModelDriver* const memory = new VeltraneFuzz::MemoryModelDriver;

    Skeleton skeleton;
    // Per round, the engine's skinning runs first, then the hand loop on the same arrays. The
    // ratio column is the median of the per-round ratios, not the ratio of the two medians.
    const auto skinning = Rounds({[&] { skeleton.surface->UpdateSkinning(skeleton.root); }, [&] { skeleton.ByHand(); }});
    std::printf("| measure | time | reference | time | ratio |\n|---|---|---|---|---|\n");
    std::printf("| UpdateSkinning, %d vertices, %d bones | %.3f ms | the loop by hand | %.3f ms | %.2f |\n", Vertices,
                BoneCount, Median(skinning[0]) * 1e3, Median(skinning[1]) * 1e3,
                MedianOf(skinning, [&](const size_t r) { return skinning[0][r] / skinning[1][r]; }));

    const VeltraneTest::TempFolder folder("veltrane-bench");
    const std::string path = folder / "grid.mdl";
    // Writes a grid of Triangles triangles to the temporary folder, so the file is the same on
    // each run.
    VeltraneFixtures::ModelChunk::Root({VeltraneFixtures::ModelChunk::Grid(Triangles)}).Write(path);
    Model* loaded = nullptr;
    // The last step lets the round's model go, outside the phases measured.
    const auto load = Rounds({[&] { ReadBytes(path); }, [&] { loaded = Model::Load(path, Asset::Unmanaged); },
                              [&] { loaded->GetSurface(0)->UpdateAABB(); }, [&] { loaded->Release(); }});
    // Loaded once more outside the rounds, for the triangle count and the pick-shape step below.
    loaded = Model::Load(path, Asset::Unmanaged);
    Surface* const surface = loaded->GetSurface(0);
    std::printf("\nModel::Load of %d triangles (%d bytes), unmanaged, memory driver\n", surface->CountTriangles(),
                FileSystem::GetFileSize(path));
    std::printf("| phase | time | ratio to reading the bytes |\n|---|---|---|\n");
    std::printf("| reading the bytes | %.3f ms | 1.00 |\n", Median(load[0]) * 1e3);
    // Load's time minus the separately timed UpdateAABB. For example, a 12 ms load with 2 ms of
    // bounds gives 10 ms.
    std::printf("| up to the filled arrays | %.3f ms | %.2f |\n", (Median(load[1]) - Median(load[2])) * 1e3,
                MedianOf(load, [&](const size_t r) { return (load[1][r] - load[2][r]) / load[0][r]; }));
    std::printf("| bounds | %.3f ms | %.2f |\n", Median(load[2]) * 1e3,
                MedianOf(load, [&](const size_t r) { return load[2][r] / load[0][r]; }));
    // With no physics back end set, no pick shape is built and the row says so.
    if (Surface::PolyMeshBackend)
    {
        // Read-bytes is paired again here, so each ratio comes from times taken in the same round.
        const auto shape = Rounds({[&] { ReadBytes(path); }, [&] { surface->Update(false); }});
        std::printf("| pick shape | %.3f ms | %.2f |\n", Median(shape[1]) * 1e3,
                    MedianOf(shape, [&](const size_t r) { return shape[1][r] / shape[0][r]; }));
    }
    else
    {
        std::printf("| pick shape | none: no physics back end makes pick shapes | |\n");
    }
    loaded->Release();

    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    // The current driver is cleared before the check. A null result below prints the no-display
    // row instead of timing the upload.
    GraphicsDriver::SetCurrent(nullptr);
    if (GraphicsDriver::GetCurrent())
    {
        Model* const drawn = Model::Load(path, Asset::Unmanaged);
        Surface* const uploaded = drawn->GetSurface(0);
        const auto upload = Rounds({[&] { ReadBytes(path); },
                                    [&] {
                                        // Each round unlocks and relocks the same surface, and
                                        // that pair is timed as the upload.
                                        uploaded->Unlock();
                                        uploaded->Lock();
                                    }});
        std::printf("| upload (OpenGL 2) | %.3f ms | %.2f |\n", Median(upload[1]) * 1e3,
                    MedianOf(upload, [&](const size_t r) { return upload[1][r] / upload[0][r]; }));
        drawn->Release();
    }
    else
    {
        std::printf("| upload | no OpenGL 2 driver started (no display) | |\n");
    }
    // Makes the memory driver created at the start current again before exit.
    GraphicsDriver::SetCurrent(memory);
    return 0;
}
