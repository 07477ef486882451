#pragma once

namespace Veltrane
{
    class Entity;
    class Sound;
    class Source;
    class Vec3;

    // The voices an entity emits are made and driven by the sound layer, which stands
    // above entities and fills these in at start-up. Without it an entity emits nothing.
    class EntitySounds
    {
    public:
        // A new voice at the entity's global position, playing, with the entity recorded
        // as its emitter; null when no driver makes one.
        static Source* (*Emit)(Entity& entity, Sound* sound, const float range, const float volume, const float pitch,
                               const bool loop);
        // Moves the voice to the position; false when it has stopped, and then it no
        // longer knows the entity.
        static bool (*Follow)(Source& source, const Vec3& position);
        // The entity gives up the voice, which stops and goes.
        static void (*Release)(Source& source);
    };
}
