#include "Physics/PushOut.h"

#include <algorithm>
#include <cmath>

namespace Veltrane
{
    namespace
    {
        // How far short of a contact's depth a push may fall and still clear it: Bullet's
        // depths are good to about this.
        const float Tolerance = 0.00001f;
        // Ways out closer to parallel than this meet nowhere useful.
        const float Parallel = 0.000001f;
        // A push shorter than this moves nothing.
        const float Nothing = 0.0000001f;
    }

    void PushOut::Clear()
    {
        bounds.clear();
        lowshared = highshared = Vec3();
    }

    void PushOut::AddShared(const Vec3& push)
    {
        lowshared = Vec3(std::min(lowshared.x, push.x), 0, std::min(lowshared.z, push.z));
        highshared = Vec3(std::max(highshared.x, push.x), 0, std::max(highshared.z, push.z));
    }

    Vec3 PushOut::Shared(const float x, const float z) const
    {
        return Vec3(std::min(lowshared.x, x) + std::max(highshared.x, x), 0,
                    std::min(lowshared.z, z) + std::max(highshared.z, z));
    }

    void PushOut::Add(const Vec3& push, const Vec3& after)
    {
        const float length = std::sqrt(push.x * push.x + push.z * push.z);
        if (length < Nothing) return;
        const float x = push.x / length, z = push.z / length;
        bounds.push_back({x, z, length + x * after.x + z * after.z});
    }

    void PushOut::AddGap(const Vec3& towards)
    {
        const float length = std::sqrt(towards.x * towards.x + towards.z * towards.z);
        if (length >= Nothing) bounds.push_back({-towards.x / length, -towards.z / length, -length});
    }

    float PushOut::Short(const Bound& bound, const float x, const float z) const
    {
        return bound.depth - (bound.x * x + bound.z * z);
    }

    int PushOut::Shortest(const float x, const float z, float& by) const
    {
        int shortest = -1;
        by = 0;
        for (int n = 0; n < static_cast<int>(bounds.size()); ++n)
        {
            const float s = Short(bounds[n], x, z);
            if (s > by)
            {
                by = s;
                shortest = n;
            }
        }
        return shortest;
    }

    PushOut::Trial PushOut::Meet(const int first, const int second) const
    {
        const Bound& a = bounds[first];
        Trial trial;
        if (second < 0)
        {
            trial.x = a.x * a.depth;
            trial.z = a.z * a.depth;
            trial.found = true;
            return trial;
        }
        const Bound& b = bounds[second];
        const float determinant = a.x * b.z - a.z * b.x;
        if (std::abs(determinant) < Parallel) return trial;
        trial.x = (a.depth * b.z - b.depth * a.z) / determinant;
        trial.z = (a.x * b.depth - b.x * a.depth) / determinant;
        trial.found = true;
        return trial;
    }

    bool PushOut::Holds(const Trial& trial, const int* named, const int count) const
    {
        if (!trial.found) return false;
        for (int n = 0; n < count; ++n)
            if (Short(bounds[named[n]], trial.x, trial.z) > Tolerance) return false;
        return true;
    }

    // Each round takes in the bound the push falls shortest of, and the push becomes the
    // shortest meeting it and those it leaned on before: across the floor the shortest
    // push leans on at most two bounds, so one of them alone or with one of the two old
    // ones meets them all. The push only grows, so the rounds end.
    bool PushOut::Solve(Vec3& push, const float reach) const
    {
        float x = 0, z = 0;
        int leans[2];
        int leaning = 0;
        const int rounds = static_cast<int>(bounds.size()) * 2 + 4;
        for (int round = 0; round < rounds; ++round)
        {
            float by;
            const int shortest = Shortest(x, z, by);
            if (shortest < 0 || by <= Tolerance)
            {
                push = Shared(x, z);
                return x * x + z * z <= reach * reach;
            }
            const int named[] = {shortest, leaning > 0 ? leans[0] : -1, leaning > 1 ? leans[1] : -1};
            Trial best;
            int with = -1;
            for (int n = 0; n <= leaning; ++n)
            {
                const int other = n == 0 ? -1 : leans[n - 1];
                const Trial trial = Meet(shortest, other);
                if (!Holds(trial, named, leaning + 1)) continue;
                if (best.found && trial.x * trial.x + trial.z * trial.z >= best.x * best.x + best.z * best.z)
                    continue;
                best = trial;
                with = other;
            }
            if (!best.found) break;
            x = best.x;
            z = best.z;
            leans[0] = shortest;
            leaning = 1;
            if (with >= 0) leans[leaning++] = with;
        }
        return false;
    }
}
