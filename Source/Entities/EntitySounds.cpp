/*
 * The sound hooks start null, so entities emit nothing until the sound layer assigns them.
 */
#include "Entities/EntitySounds.h"

namespace Veltrane
{
    Source* (*EntitySounds::Emit)(Entity&, Sound*, const float, const float, const float, const bool) = nullptr;
    bool (*EntitySounds::Follow)(Source&, const Vec3&) = nullptr;
    void (*EntitySounds::Release)(Source&) = nullptr;
}
