#pragma once

#include <vector>

#include "Math/Vec3.h"

namespace Veltrane
{
    // The push across the floor that takes a character out of everything it overlaps in a
    // step: the shortest one that clears each contact with a body by its own depth along
    // its own way out. Two walls meeting at any angle, in any turn, so hold it where it
    // touches both, as a corner does; the largest push along each axis of the world holds
    // it there only where the walls lie along those axes. Another character gives way as
    // well, taking half, and a body that moves pushes only as far as it comes: their
    // pushes only add, along each axis, what goes beyond the rest.
    class PushOut
    {
    public:
        // Forgets the pushes of the step before; keeps their storage.
        void Clear();
        // A contact's push out, whose part across the floor must be cleared; one met
        // where an earlier push across the floor took the character, beyond that push.
        void Add(const Vec3& push, const Vec3& after = Vec3());
        // A body not yet met, which `towards` reaches across the floor from the character:
        // the push must not take it farther that way.
        void AddGap(const Vec3& towards);
        // A push shared with another character, or by a body that moves.
        void AddShared(const Vec3& push);
        // The push across the floor (y is 0); false where none clears them all within
        // `reach`: the character is pressed from opposite sides.
        bool Solve(Vec3& push, const float reach) const;
        // Whether a body that holds still pushed, or stands near.
        bool Bodies() const { return !bounds.empty(); }

    private:
        // A way out across the floor, of unit length, and how far along it the push must go.
        struct Bound
        {
            float x;
            float z;
            float depth;
        };

        // The shortest push meeting the bounds named, each exactly: one, or two crossing.
        struct Trial
        {
            float x = 0;
            float z = 0;
            bool found = false;
        };

        std::vector<Bound> bounds;
        // Per axis, the most negative and the most positive shared push.
        Vec3 lowshared;
        Vec3 highshared;

        float Short(const Bound& bound, const float x, const float z) const;
        // The index of the bound the push falls shortest of, and by how much.
        int Shortest(const float x, const float z, float& by) const;
        Trial Meet(const int first, const int second) const;
        // Whether the push meets every bound named.
        bool Holds(const Trial& trial, const int* named, const int count) const;
        // The bodies' push with the shared ones, axis by axis.
        Vec3 Shared(const float x, const float z) const;
    };
}
