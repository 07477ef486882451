#pragma once

#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Bank;
    class Chunk;
    class Entity;
    class GraphicsDriver;
    class Stream;
    class Surface;

    // A model file read once into a prototype entity tree, kept outside every world,
    // and handed out as instances that share the prototype's surfaces. Paths ending in
    // "ser" are read as entity files instead.
    class ModelFactory : public Asset
    {
    public:
        // Owned; its root is always a model.
        Entity* prototype = nullptr;
        GraphicsDriver* graphicsdriver;

        ModelFactory();
        ~ModelFactory() override;

        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;

        virtual bool ReadChunk(Chunk* chunk, Stream* stream, Object* parent, const int flags);
        virtual bool Reload(Stream* stream, const int flags);
        // A new instance of the prototype holding one reference of this factory; null
        // when there is no prototype.
        virtual Entity* Instance();
        // Reads an entity file from an open stream; its root must be a model.
        bool ReloadEntityFile(Stream* stream);

    private:
        void DeletePrototype();
        Entity* ReadNode(Chunk* chunk, Entity* parent);
        static Bank* TakeData(Chunk* chunk, const int size);
        void ReadVertexArray(Chunk* chunk, Surface* surface);
        void ReadIndexArray(Chunk* chunk, Surface* surface);
        void ReadKeyValues(Chunk* chunk, Object* parent);
        void ReadAnimation(Chunk* chunk, Entity* entity);
        void FinishNode(Entity* entity);
        void LoadMaterial(Surface* surface, const std::string& value);
    };
}
