// Writes the seed corpora of the model and entity file fuzzers: model files from the
// tests' generator (a quad, a skinned rig with an animation, every index width,
// unknown chunks, a few damaged trees) into the first folder, and entity files saved
// from models, pivots and their children into the second.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Entities/Pivot.h"
#include "Fixtures/ModelFileFixture.h"
#include "MemoryModels.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;

namespace
{
    // Builds each model file as a named chunk tree; each name becomes a file name in the model
    // folder, and main turns the tree into bytes with Bytes().
    std::vector<std::pair<std::string, ModelChunk>> ModelFiles()
    {
        // One triangle's three vertices at three floats each (nine values), shared by the rig and
        // the wide file.
        const ModelChunk positions = ModelChunk::FloatArray(1, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
        // Each of the rig surface's two byte arrays holds four bytes per vertex, twelve for the
        // three vertices. One bone nests a second bone, and each of the two carries an animation.
        const ModelChunk rig = ModelChunk::Model({
            ModelChunk::Surface({positions, ModelChunk::FloatArray(2, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1}),
                                 ModelChunk::ByteArray(7, {0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}),
                                 ModelChunk::ByteArray(8, {128, 127, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
                                 ModelChunk::Indices(2, {0, 1, 2}), ModelChunk::KeyValues({{"material", "rig"}})}),
            ModelChunk::Bone(0, {ModelChunk::Animation({{0, 0, 0}, {1, 0, 0, 90}}),
                                 ModelChunk::Bone(2, {ModelChunk::Animation({{0, 1, 0}, {0, 2, 0, 45}, {0, 1, 0}})}, 0, 1, 0)}),
            ModelChunk::Bone(1, {}, 1, 0, 0),
            ModelChunk::KeyValues({{"name", "Bip01"}}),
        });
        // The quad's stated child count is forced to 3 whatever children it really holds, so the
        // written count and the children disagree.
        ModelChunk cut = ModelChunk::Root({ModelChunk::Quad()});
        cut.kids[0].statedkids = 3;
        return {
            {"quad", ModelChunk::Root({ModelChunk::Quad()})},
            {"rig", ModelChunk::Root({rig})},
            {"wide", ModelChunk::Root({ModelChunk::Model({ModelChunk::Surface({positions, ModelChunk::Indices(7, {2, 1, 0}),
                                                                                ModelChunk::Indices(9, {0, 1, 2})})})})},
            {"unknown", ModelChunk::Root({ModelChunk::Node(3, ModelChunk::Record(), {ModelChunk::Unknown(9, "abc", {ModelChunk::Unknown(-1)}),
                                                                                   ModelChunk::Array(0, 9, 8, 1, "")})})},
            {"cut", cut},
            {"bonefirst", ModelChunk::Root({ModelChunk::Bone(0)})},
        };
    }

    // True only when every byte was written and the close succeeded. The file is closed even after
    // a short write.
    bool Write(const std::string& path, const std::string& bytes)
    {
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && written;
    }

    // The sphere is created under the box and a pivot under the sphere, so tree.ser holds three
    // levels and sphere.ser two. Only the three entities made without a parent are released here.
    bool SaveEntities(const std::string& folder)
    {
        Model* const model = Model::Box();
        model->SetPosition(1, 2, 3);
        Model* const child = Model::Sphere(6, model);
        Pivot::Create(child)->SetRotation(0, 45, 0);
        Pivot* const pivot = Pivot::Create();
        Model* const bare = Model::Create();
        // The && chain stops at the first failed save and skips the later files, but the releases
        // below still run.
        const bool saved = model->Save(folder + "/tree.ser") && child->Save(folder + "/sphere.ser") &&
                           pivot->Save(folder + "/pivot.ser") && bare->Save(folder + "/bare.ser");
        for (Entity* const entity : {static_cast<Entity*>(model), static_cast<Entity*>(pivot),
                                     static_cast<Entity*>(bare)})
            entity->Release();
        return saved;
    }
}

int main(int argc, char** argv)
{
    // Status 2 is a usage error and status 1 a failed write or save.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ModelCorpus model-folder entity-folder\n");
        return 2;
    }
    SetLogMode(false);
    // The constructor makes this driver the current one, and it lives on the stack for all of
    // main. Every model and entity is built while it is current.
    VeltraneFuzz::MemoryModelDriver driver;
    // The run stops at the first file that cannot be written.
    for (const auto& [name, file] : ModelFiles())
        if (!Write(std::string(argv[1]) + "/" + name, file.Bytes())) return 1;
    return SaveEntities(argv[2]) ? 0 : 1;
}
