#include "Navigation/Agent.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Navigation/NavMesh.h"

namespace Veltrane
{
    namespace
    {
        // Anticipate turns, visibility and topology optimisation; no obstacle avoidance and
        // no separation. The crowd cuts a desired speed that a neighbour's push takes past
        // the top speed down to the square of the top speed over it, so that the push of
        // one close behind a walker, which points along its way, slows it: a walker at
        // 0.8 m/s with another 1.3 behind it went at 0.37. Walkers are kept apart by the
        // avoidance and the crowd's push-out, and those gathered by the gathering's own.
        constexpr unsigned char UpdateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // The share of its acceleration an agent brakes with onto its target: the crowd
        // bends its way onto the target as it slows (walkers kept apart on the way close in
        // on points side by side), and the turn takes the rest, three fifths at right angles.
        const float BrakeShare = 0.8f;
    }

    Agent::Agent(NavMesh* mesh, const Vec3& place) : mesh(mesh)
    {
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.radius = mesh->agentradius;
        parameters.height = mesh->agentheight;
        parameters.maxAcceleration = 8;
        parameters.maxSpeed = 3.5f;
        parameters.collisionQueryRange = 12 * parameters.radius;
        parameters.pathOptimizationRange = 30 * parameters.radius;
        parameters.separationWeight = 1;
        parameters.updateFlags = UpdateFlags;
        parameters.obstacleAvoidanceType = 0;
        parameters.userData = nullptr;
        const float start[3] = {place.x, place.y, place.z};
        Join(start);
        mesh->agents.push_front(this);
        link = mesh->agents.begin();
    }

    Agent::~Agent()
    {
        if (!mesh) return;
        if (index != -1) mesh->crowd->removeAgent(index);
        index = -1;
        mesh->agents.erase(link);
        mesh = nullptr;
    }

    void Agent::Detach()
    {
        mesh = nullptr;
        index = -1;
    }

    void Agent::Join(const float* place) { index = mesh->crowd->addAgent(place, &parameters); }

    bool Agent::SetDestination(const float x, const float y, const float z)
    {
        moving = false;
        arrived = false;
        aiming = false;
        stalled = 0;
        joined = false;
        pressing = false;
        held = 0;
        yielding = false;
        backing = false;
        ordered = false;
        // Without a slot there is no crowd agent to steer.
        if (!mesh || index < 0) return false;
        dtQueryFilter filter;
        filter.setIncludeFlags(1);
        filter.setExcludeFlags(0);
        const float extents[3] = {1.01f * mesh->agentradius, 2.01f * mesh->agentheight, 1.01f * mesh->agentradius};
        const float target[3] = {x, y, z};
        dtPolyRef polygon = 0;
        float nearest[3];
        if (dtStatusFailed(mesh->query->findNearestPoly(target, extents, &filter, &polygon, nearest)) || !polygon)
            return false;
        JoinAgainIfLost();
        if (index < 0) return false;
        targetpolygon = polygon;
        mesh->crowd->requestMoveTarget(index, polygon, target);
        destination = Vec3(x, y, z);
        level = nearest[1];
        moving = true;
        return true;
    }

    // The crowd never places again an agent that it added where no polygon lay, or whose
    // polygon went with its tile: such an agent would stand still forever.
    void Agent::JoinAgainIfLost()
    {
        const dtCrowdAgent* const member = mesh->crowd->getAgent(index);
        if (member->state != DT_CROWDAGENT_STATE_INVALID) return;
        const float place[3] = {member->npos[0], member->npos[1], member->npos[2]};
        mesh->crowd->removeAgent(index);
        Join(place);
    }

    void Agent::SetPosition(const float x, const float y, const float z)
    {
        if (!mesh || (x == position.x && y == position.y && z == position.z)) return;
        mesh->crowd->removeAgent(index);
        const float place[3] = {x, y, z};
        Join(place);
        targetpolygon = 0;
        if (moving) SetDestination(destination.x, destination.y, destination.z);
        position = Vec3(x, y, z);
    }

    void Agent::Stop()
    {
        if (index < 0) return;
        SetDestination(position.x, position.y, position.z);
        moving = false;
    }

    // The crowd slows an agent onto its target over two of its radii only, however slowly it
    // gains or loses speed: one that runs faster than it can brake from over them runs past
    // its target and swings back. So its top speed for a step is no more than it can still
    // brake from over the way left, in steps of the time given that each go on at the speed
    // they end with; within the crowd's own slowing, which scales the top speed by the share
    // of it left, no more than that over the share.
    void Agent::Brake(const float step)
    {
        if (!mesh || index < 0) return;
        dtCrowdAgent& member = *mesh->crowd->getEditableAgent(index);
        const float speed = parameters.maxSpeed, braking = BrakeShare * parameters.maxAcceleration;
        member.params.maxSpeed = speed;
        // One the crowd's own slowing stops in time at its whole acceleration walks as the
        // crowd walks it.
        const float slowing = 2 * member.params.radius;
        if (member.targetState == DT_CROWDAGENT_TARGET_NONE || member.targetState == DT_CROWDAGENT_TARGET_VELOCITY ||
            !(braking > 0) || !(speed * speed > 2 * parameters.maxAcceleration * slowing))
            return;
        bool end = false;
        float left = CornersLeft(end);
        // Beyond the corners the way goes on at least as far as the target lies.
        if (!end) left = std::max(left, std::sqrt(dtVdist2DSqr(member.npos, member.targetPos)));
        float share = 1;
        if (end)
        {
            const float* const last = &member.cornerVerts[(member.ncorners - 1) * 3];
            share = std::min(std::sqrt(dtVdist2DSqr(member.npos, last)), slowing) / slowing;
        }
        const float half = braking * step / 2;
        const float most = std::sqrt(half * half + 2 * braking * left) - half;
        if (most < speed * share) member.params.maxSpeed = most / share;
    }

    float Agent::CornersLeft(bool& end) const
    {
        const dtCrowdAgent& member = *mesh->crowd->getAgent(index);
        const int count = member.ncorners;
        end = count > 0 && (member.cornerFlags[count - 1] & DT_STRAIGHTPATH_END);
        float left = 0;
        const float* from = member.npos;
        for (int n = 0; n < count; ++n)
        {
            left += std::sqrt(dtVdist2DSqr(from, &member.cornerVerts[n * 3]));
            from = &member.cornerVerts[n * 3];
        }
        return left;
    }

    void Agent::KeepWithin(const Vec3& place, const float reach)
    {
        if (!mesh || index < 0) return;
        dtCrowdAgent* const member = mesh->crowd->getEditableAgent(index);
        if (member->state != DT_CROWDAGENT_STATE_WALKING) return;
        const float dx = member->npos[0] - place.x, dz = member->npos[2] - place.z;
        const float gap = std::sqrt(dx * dx + dz * dz);
        if (gap <= reach) return;
        const float to[3] = {place.x + dx * reach / gap, member->npos[1], place.z + dz * reach / gap};
        member->corridor.movePosition(to, mesh->query, mesh->crowd->getFilter(member->params.queryFilterType));
        dtVcopy(member->npos, member->corridor.getPos());
        position = Vec3(member->npos[0], member->npos[1], member->npos[2]);
    }
}
