#include "Navigation/Agent.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>

#include "Navigation/NavMesh.h"

namespace Veltrane
{
    namespace
    {
        // Anticipate turns, separation, visibility and topology optimisation; no obstacle
        // avoidance.
        constexpr unsigned char UpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION |
                                              DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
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
