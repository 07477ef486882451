#include "Navigation/Gathering.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>

#include "Navigation/Agent.h"
#include "Navigation/NavMesh.h"

namespace Veltrane
{
    namespace
    {
        // How much more than touching distance from a placed agent a walker stops.
        const float StopGap = 0.1f;
        // A walker slower than this share of its top speed is held up by those in front
        // of it (the crowd's avoidance stalls it short of them): it stops within a whole
        // touching distance more. Standing agents count as slow, so one nudged a little
        // does not set off again.
        const float SlowShare = 0.1f;
        // Passes of the push-out in one step.
        const int SeparationPasses = 4;
        // Directions for agents that stand exactly on each other, spread by the golden angle.
        const float GoldenAngle = 2.39996323f;

        enum Spot : char
        {
            Walking,
            OnPoint,
            Standing
        };

        dtCrowdAgent& Member(const NavMesh& mesh, const Agent& agent)
        {
            return *mesh.crowd->getEditableAgent(agent.index);
        }

        // Sent to one place: neither can stand on its point while the other stands on its own.
        bool SameDestination(const Agent& a, const Agent& b)
        {
            return a.destination.DistanceToPoint(b.destination) <= a.parameters.radius + b.parameters.radius;
        }

        // Pairs with a standing agent, and pairs sent to one place, which would otherwise
        // press into each other on the way there.
        bool Kept(const Agent& a, const Agent& b)
        {
            return a.arrived || b.arrived || (a.moving && b.moving && SameDestination(a, b));
        }

        // Whether two at these heights stand on one level, as the crowd tells its
        // neighbours: one on a floor above or below is none, one a little up a slope is.
        bool OneLevel(const float y, const float height, const float othery, const float otherheight)
        {
            return std::fabs(y - othery) < (height + otherheight) / 2;
        }

        bool OneLevel(const dtCrowdAgent& a, const dtCrowdAgent& b)
        {
            return OneLevel(a.npos[1], a.params.height, b.npos[1], b.params.height);
        }

        bool Active(const NavMesh& mesh, const Agent& agent)
        {
            if (agent.index < 0) return false;
            const dtCrowdAgent* const member = mesh.crowd->getAgent(agent.index);
            return member->active && member->state == DT_CROWDAGENT_STATE_WALKING;
        }
    }

    Gathering::Gathering(NavMesh& mesh) : mesh(mesh) {}

    void Gathering::Update()
    {
        FindAgents();
        Place();
        Apply();
        Separate();
    }

    float Gathering::Left(const Agent& agent) const
    {
        const float* const at = Member(mesh, agent).npos;
        const float dx = at[0] - agent.destination.x, dz = at[2] - agent.destination.z;
        return dx * dx + dz * dz;
    }

    bool Gathering::OnItsPoint(const Agent& agent) const
    {
        return Left(agent) <= agent.parameters.radius * agent.parameters.radius;
    }

    void Gathering::FindAgents()
    {
        present.clear();
        members.clear();
        walkers.clear();
        for (Agent* const agent : mesh.agents)
        {
            if (!Active(mesh, *agent)) continue;
            present.push_back(agent);
            members.push_back(&Member(mesh, *agent));
            if (agent->moving) walkers.push_back(agent);
        }
        std::sort(walkers.begin(), walkers.end(), [this](const Agent* a, const Agent* b) { return Left(*a) < Left(*b); });
    }

    // The agent nearest the point walks on to it alone, and stands there once others stand
    // around it. Standing are the agents linked to it by a chain of agents that touch, all
    // sent there; an agent in no such chain walks on.
    void Gathering::Place()
    {
        places.assign(walkers.size(), Walking);
        for (bool changed = true; changed;)
        {
            changed = false;
            for (size_t n = 0; n < walkers.size(); ++n)
            {
                if (places[n] != Walking) continue;
                const bool onpoint = OnItsPoint(*walkers[n]);
                if ((onpoint && walkers[n]->arrived) || Touches(n, OnPoint))
                    places[n] = Standing;
                else if (onpoint)
                    places[n] = OnPoint;
                changed = changed || places[n] != Walking;
            }
        }
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (places[n] == OnPoint && Touches(n, Standing)) places[n] = Standing;
        }
    }

    bool Gathering::Touches(const size_t walker, const char least) const
    {
        const Agent& agent = *walkers[walker];
        const dtCrowdAgent& member = Member(mesh, agent);
        const bool slow = agent.arrived || dtVlen(member.vel) < SlowShare * agent.parameters.maxSpeed;
        const auto within = [&](const Agent& other) {
            const float touching = agent.parameters.radius + other.parameters.radius;
            const float reach = slow ? 2 * touching : touching + StopGap;
            const dtCrowdAgent& near = Member(mesh, other);
            return OneLevel(member, near) && dtVdist2DSqr(member.npos, near.npos) <= reach * reach;
        };
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (n != walker && places[n] >= least && within(*walkers[n]) && SameDestination(agent, *walkers[n]))
                return true;
        }
        return false;
    }

    void Gathering::Apply()
    {
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            Agent& agent = *walkers[n];
            const bool standing = places[n] == Standing;
            if (standing == agent.arrived) continue;
            agent.arrived = standing;
            if (!standing)
            {
                const float target[3] = {agent.destination.x, agent.destination.y, agent.destination.z};
                mesh.crowd->requestMoveTarget(agent.index, agent.targetpolygon, target);
                continue;
            }
            // It stops at once: what it still had of its speed would carry it into the others.
            mesh.crowd->resetMoveTarget(agent.index);
            dtCrowdAgent& member = Member(mesh, agent);
            dtVset(member.vel, 0, 0, 0);
            dtVset(member.nvel, 0, 0, 0);
        }
    }

    // The crowd's own push-out averages the pushes of all the neighbours, so a pressed
    // knot never comes apart, and it leaves agents without speed that stand exactly on
    // each other where they are. The pairs kept here are pushed fully apart instead.
    void Gathering::Separate()
    {
        bool pushed = true;
        for (int pass = 0; pass < SeparationPasses && pushed; ++pass)
        {
            pushed = false;
            for (size_t a = 0; a < present.size(); ++a)
                for (size_t b = a + 1; b < present.size(); ++b) pushed = PushApart(a, b) || pushed;
        }
    }

    bool Gathering::PushApart(const size_t first, const size_t second)
    {
        dtCrowdAgent& a = *members[first];
        dtCrowdAgent& b = *members[second];
        const float reach = a.params.radius + b.params.radius;
        float away[3] = {a.npos[0] - b.npos[0], 0, a.npos[2] - b.npos[2]};
        const float squared = dtVlenSqr(away);
        if (squared >= reach * reach || !OneLevel(a, b) || !Kept(*present[first], *present[second])) return false;
        const float distance = std::sqrt(squared);
        if (distance > 0.0001f)
        {
            dtVscale(away, away, 1 / distance);
        }
        else
        {
            const float angle = present[first]->index * GoldenAngle;
            dtVset(away, std::cos(angle), 0, std::sin(angle));
        }
        const float half = (reach - distance) / 2;
        float to[3];
        dtVmad(to, a.npos, away, half);
        MoveAlongMesh(a, to);
        dtVmad(to, b.npos, away, -half);
        MoveAlongMesh(b, to);
        return true;
    }

    void Gathering::MoveAlongMesh(dtCrowdAgent& member, const float* to)
    {
        member.corridor.movePosition(to, mesh.query, mesh.crowd->getFilter(member.params.queryFilterType));
        dtVcopy(member.npos, member.corridor.getPos());
    }
}
