#include "Navigation/Gathering.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "Navigation/Agent.h"
#include "Navigation/NavMesh.h"
#include "Physics/CharacterController.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // How much more than touching distance from a placed agent a walker stops.
        const float StopGap = 0.1f;
        // A walker getting on along its way slower than this share of its top speed is
        // held up by those in front of it (the crowd's avoidance stalls it short of them,
        // or turns it aside): it stops within a whole touching distance more. Standing
        // agents count as held up, so one nudged a little does not set off again.
        const float SlowShare = 0.1f;
        // Getting on slower than this share of its top speed, a walker is held up for the
        // give-way: two face to face in a corridor shove each other along at about a tenth.
        const float HeldShare = 0.25f;
        // Passes of the push-out in one step.
        const int SeparationPasses = 4;
        // Directions for agents that stand exactly on each other, spread by the golden angle.
        const float GoldenAngle = 2.39996323f;
        // Slower than this a walker has no way of its own for others to make.
        const float LeastSpeed = 0.001f;
        // Free places beside one standing: this many round it, this much beyond touching
        // distance, each free where nobody stands within touching distance less the slack.
        const int RoomDirections = 12;
        const float RoomGap = 0.05f;
        const float RoomSlack = 0.05f;
        // One that meets those standing goes on only to a room nearer its point by this
        // share of its radius, and of the rooms within as much of the nearest the point, to
        // the one nearest itself; it stands on its room within the other share of its radius.
        const float MeetShare = 2;
        const float ArriveShare = 1.5f;
        // One standing farther than two touching distances from its point steps into a
        // room within this share of its radius and nearer the point by its radius.
        const float SettleShare = 4;
        // A room draws one that meets those standing only when it is nearer the point by the
        // margin and by this share of the way to it as well: the walk round a gathering to a
        // place little nearer would go on for long after the rest stand still. Of the rooms
        // that draw it, a unit walked weighs as much as the other share of a unit nearer.
        const float TripWeight = 0.15f;
        const float WayWeight = 0.5f;
        // Those standing in the way of a walker of their own gathering on the stairs up or
        // down to them that went no nearer its room for this many steps make way for it; a
        // walker stands where it meets those standing once it went no nearer for the other
        // many.
        const int PressSteps = 60;
        const int StallSteps = 180;
        // Ways to and from a room pass those standing no nearer than this share of
        // touching distance: round one it touches, or between two a character's width apart.
        const float WayShare = 0.8f;
        // A room lies open to those coming when a way this long leads away from it past
        // those standing: one in a hole inside a gathering is no place to walk to.
        const float OutwardReach = 20;
        // Polygons a look between two places beside each other may cross.
        const int RoomPolygons = 8;
        // Two walking different ways, held up this many steps face to face within this
        // share of touching distance, are stuck there: one gives way.
        const int HeldSteps = 60;
        const float FaceShare = 3;
        // Two pass abreast where the mesh leaves touching distance between their middles, as
        // it does in a corridor 2 wide: the crowd's avoidance takes them by each other there,
        // each by its wall.
        const float AbreastShare = 1;
        // How near another of its way has to be to a walker to be beside it, as two of a squad
        // are.
        const float OrderReach = 3;
        // How far along the ways of others one giving way looks for them: about a file of
        // eight, so that it is off the way before the file's head comes to it.
        const float ClearReach = 6.0f;
        // One walks another's way, and has it ahead, within this cosine of its way.
        const float FileCone = 0.5f;
        // Where the mesh is narrower across its way than this share of touching distance,
        // one walking towards another coming the other way keeps to its right: in a corridor
        // up to some 3.5 wide, the mesh keeping its agents 0.4 to 0.53 from the walls. It
        // steps aside at no more than the other share of its top speed.
        const float CorridorShare = 3;
        const float SideShare = 0.5f;

        enum Reach : char
        {
            Unknown,
            Reachable,
            Shut
        };

        enum Spot : char
        {
            Walking,
            OnPoint,
            Standing
        };

        // Points touching distance apart or more are each one's own. Points a metre apart
        // on a game's grid may come out a float's width under it, and a resting character
        // is shoved a few centimetres by those brushing past it: nearer than touching
        // distance by the slack, they are one place.
        const float PointSlack = 0.001f;
        const float RestSlack = 0.05f;

        bool OnePlace(const Vec3& a, const float* b, const float touching, const float slack)
        {
            const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
            const float near = touching - slack;
            return dx * dx + dy * dy + dz * dz < near * near;
        }

        // Sent to one place: neither can stand on its point while the other stands on its own.
        bool SameDestination(const Agent& a, const Agent& b)
        {
            const float other[3] = {b.destination.x, b.destination.y, b.destination.z};
            return OnePlace(a.destination, other, a.parameters.radius + b.parameters.radius, PointSlack);
        }

        // Out of the crowd's step: standing among others sent to its place, or giving way to
        // one coming at it.
        bool Aside(const Agent& agent) { return agent.arrived || agent.yielding; }

        // Pairs with a standing agent, and pairs sent to one place, which would otherwise
        // press into each other on the way there.
        bool Kept(const Agent& a, const Agent& b)
        {
            return Aside(a) || Aside(b) || (a.moving && b.moving && SameDestination(a, b));
        }

        // Where the mesh keeps the standing one from stepping aside for the walker, it goes
        // back before it: one giving way to it, and one of its gathering that the walker
        // presses past at the head of the stairs, where the walker's room lies beyond.
        bool Backs(const Agent& standing, const Agent& walker) { return standing.yielding || walker.pressing; }

        // On its way past the standing one, to a place of its own, or pressing past it.
        bool Passes(const Agent& walker, const Agent& standing)
        {
            return Aside(standing) && walker.moving && !Aside(walker) &&
                   (walker.pressing || !SameDestination(walker, standing));
        }

        // Both walking to one place: the one behind makes way for the one ahead.
        bool Queued(const Agent& a, const Agent& b)
        {
            return a.moving && b.moving && !a.arrived && !b.arrived && SameDestination(a, b);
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

        // The unit direction across the floor from one point to another; for points on
        // each other one drawn from the index.
        float Direction(float* direction, const float* from, const float* to, const int index)
        {
            dtVset(direction, to[0] - from[0], 0, to[2] - from[2]);
            const float distance = dtVlen(direction);
            if (distance > 0.0001f)
            {
                dtVscale(direction, direction, 1 / distance);
                return distance;
            }
            const float angle = index * GoldenAngle;
            dtVset(direction, std::cos(angle), 0, std::sin(angle));
            return 0;
        }

        // The heading of a way across the floor as a number from 0 to 4 that grows with its
        // angle as the angle does, by a right angle from one axis to the next: the way the
        // other way round lies 2 on, and it takes no trigonometry.
        float Heading(const float x, const float z)
        {
            if (z >= 0) return x >= 0 ? z / (x + z) : 1 - x / (z - x);
            return x < 0 ? 2 - z / (-x - z) : 3 + x / (x - z);
        }

        // The unit direction across the floor of the given one of the room directions.
        void Around(const int direction, float* out)
        {
            const float angle = 2 * 3.14159265f * direction / RoomDirections;
            dtVset(out, std::cos(angle), 0, std::sin(angle));
        }

        // The crowd means it to go on faster than those held up get on: one slowed onto
        // its point that much is on it.
        bool Walks(const dtCrowdAgent& member)
        {
            return dtVlen(member.dvel) > SlowShare * member.params.maxSpeed;
        }

        // Both walk one way, within the cone's cosine.
        bool SameWay(const dtCrowdAgent& a, const dtCrowdAgent& b)
        {
            return Walks(a) && Walks(b) && dtVdot2D(a.dvel, b.dvel) > FileCone * dtVlen(a.dvel) * dtVlen(b.dvel);
        }

    }

    Gathering::Gathering(NavMesh& mesh) : mesh(mesh) {}

    // The crowd keeps its members in one array, by index: asking it for each one costs a
    // call into the library, and the pass asks for a member many times over.
    void Gathering::FindSlots()
    {
        slots = mesh.crowd->getEditableAgent(0);
    }

    dtCrowdAgent& Gathering::Member(const Agent& agent) const
    {
        return slots[agent.index];
    }

    bool Gathering::Active(const Agent& agent) const
    {
        if (agent.index < 0) return false;
        const dtCrowdAgent& member = slots[agent.index];
        return member.active && member.state == DT_CROWDAGENT_STATE_WALKING;
    }

    // Its avoidance would hold a walker short of a standing throng for ever: nobody
    // standing ever moves out of its way. So those standing move only as they are pushed
    // here: out of the way of one walking past, apart from each other and from those sent
    // to the same place, who walk up to them and stop. One whose polygon went with its
    // tile's rebuild stays in the step, which places it on the new polygons.
    void Gathering::Hide()
    {
        FindSlots();
        hidden.clear();
        for (Agent* const agent : mesh.agents)
        {
            if (!Aside(*agent) || !Active(*agent)) continue;
            dtCrowdAgent& member = Member(*agent);
            if (!mesh.navmesh->isValidPolyRef(member.corridor.getFirstPoly())) continue;
            if (!agent->yielding && Shown(*agent)) continue;
            member.active = false;
            hidden.push_back(&member);
        }
    }

    // One standing stays in the crowd's step while only walkers of its own gathering come
    // near it: their avoidance takes them round it and on in, where walking up to it
    // would stop them in a doorway for good, and those behind them at them in turn. A
    // walker going elsewhere near it hides it again.
    bool Gathering::Shown(const Agent& standing) const
    {
        const dtCrowdAgent& member = Member(standing);
        bool gathering = false;
        for (Agent* const agent : mesh.agents)
        {
            if (!agent->moving || agent->arrived || !Active(*agent)) continue;
            const dtCrowdAgent& other = Member(*agent);
            const float range = other.params.collisionQueryRange;
            if (!OneLevel(member, other) || dtVdist2DSqr(member.npos, other.npos) > range * range) continue;
            if (agent->pressing || !SameDestination(*agent, standing)) return false;
            gathering = true;
        }
        return gathering;
    }

    // Each brakes in time for its target first. Over the last of its way the crowd slows it
    // onto its point, and its avoidance of those standing beside the point, which knows
    // nothing of the slowing, would hold it short of the point for good: over that stretch
    // it is off for one alone at its point and for the first of several coming to one.
    void Gathering::Arrive(const float step)
    {
        FindSlots();
        for (Agent* const agent : mesh.agents)
        {
            if (!Active(*agent)) continue;
            agent->Brake(step);
            dtCrowdAgent& member = Member(*agent);
            const float slowing = 2 * member.params.radius;
            const bool arriving =
                agent->moving && WayLeft(*agent, member.params.collisionQueryRange) <= slowing && Among(*agent) != Others;
            const unsigned char flags = agent->parameters.updateFlags;
            member.params.updateFlags = arriving ? flags & ~DT_CROWD_OBSTACLE_AVOIDANCE : flags;
        }
    }

    // Along the corners the crowd steers by, when the last of them is the way's end; as
    // far as the reach given when the end lies beyond them or farther.
    float Gathering::WayLeft(const Agent& agent, const float reach) const
    {
        bool end = false;
        const float left = agent.CornersLeft(end);
        return end ? std::min(left, reach) : reach;
    }

    // Two coming to one place at once, each held off it by the other's avoidance, would
    // both stand short of it: the one nearer it walks on to it while nobody is on it.
    Gathering::Company Gathering::Among(const Agent& agent) const
    {
        const float left = Left(agent);
        Company company = Alone;
        for (const Agent* const other : mesh.agents)
        {
            if (other == &agent || !other->moving || other->index < 0 || !SameDestination(agent, *other)) continue;
            if (OnItsPoint(*other) || Left(*other) < left) return Others;
            company = First;
        }
        return company;
    }

    void Gathering::Update(const float step)
    {
        FindSlots();
        for (dtCrowdAgent* const member : hidden) member->active = true;
        hidden.clear();
        FindRests();
        FindAgents();
        Place();
        Apply();
        GiveWay(step);
        ClearWays(step);
        KeepSides(step);
        Separate();
    }

    float Gathering::Left(const Agent& agent) const
    {
        const float* const at = Member(agent).npos;
        const float dx = at[0] - agent.destination.x, dz = at[2] - agent.destination.z;
        return dx * dx + dz * dz;
    }

    bool Gathering::OnItsPoint(const Agent& agent) const
    {
        return Within(agent, agent.parameters.radius);
    }

    // What counts is how fast it gets on along its way: a ring of walkers closing in on one
    // point can turn round it for ever, each sidestepping the next.
    bool Gathering::HeldUp(const Agent& agent) const
    {
        if (agent.arrived) return true;
        const dtCrowdAgent& member = Member(agent);
        const float wanted = dtVlen(member.dvel);
        const float going = wanted > LeastSpeed ? dtVdot2D(member.vel, member.dvel) / wanted : dtVlen(member.vel);
        return going < SlowShare * agent.parameters.maxSpeed;
    }

    // Walkers closing in on one point from all round hold each other up short of it, none
    // coming within its radius: the nearest one held up within two touching distances,
    // where it would stop beside one on the point, takes it. So do those standing there
    // when the one on the point leaves, or one walking past pushes it off: they do not
    // all set off for it anew.
    bool Gathering::HeldNearItsPoint(const Agent& agent) const
    {
        return HeldUp(agent) && NearItsPoint(agent);
    }

    // Within two touching distances, where it would stand beside one on the point.
    bool Gathering::NearItsPoint(const Agent& agent) const
    {
        return Within(agent, 4 * agent.parameters.radius);
    }

    // Within a step of the height of the mesh at its point.
    bool Gathering::OnItsLevel(const Agent& agent) const
    {
        return std::fabs(Member(agent).npos[1] - agent.level) <= mesh.agentclimb;
    }

    // Across the floor, and on the point's level: one on the floor under a point upstairs,
    // on its way to the stairs, is nowhere near it.
    bool Gathering::Within(const Agent& agent, const float reach) const
    {
        const dtCrowdAgent& member = Member(agent);
        return Left(agent) <= reach * reach &&
               OneLevel(member.npos[1], member.params.height, agent.destination.y, member.params.height);
    }

    void Gathering::FindRests()
    {
        rests.clear();
        restagents.clear();
        if (!mesh.world) return;
        for (CharacterController* const controller : mesh.world->charactercontrollers)
        {
            if (controller->navigating && controller->agent) continue;
            const Vec3 feet = controller->GetPosition();
            rests.push_back({{feet.x, feet.y, feet.z}, controller->GetHeight()});
            if (controller->agent) restagents.push_back(controller->agent);
        }
        std::sort(restagents.begin(), restagents.end());
    }

    bool Gathering::SentTo(const Agent& agent, const Rest& rest) const
    {
        return agent.moving &&
               OnePlace(agent.destination, rest.at, agent.parameters.radius + mesh.agentradius, RestSlack);
    }

    void Gathering::FindAgents()
    {
        present.clear();
        members.clear();
        walkers.clear();
        indexed.assign(static_cast<size_t>(mesh.crowd->getAgentCount()), nullptr);
        for (Agent* const agent : mesh.agents)
        {
            if (!Active(*agent) || std::binary_search(restagents.begin(), restagents.end(), agent)) continue;
            present.push_back(agent);
            members.push_back(&Member(*agent));
            indexed[static_cast<size_t>(agent->index)] = agent;
            if (agent->moving) ranked.emplace_back(Left(*agent), agent);
        }
        std::sort(ranked.begin(), ranked.end(),
                  [](const std::pair<float, Agent*>& a, const std::pair<float, Agent*>& b) { return a.first < b.first; });
        tracks.clear();
        onpoints.clear();
        onpoint = 0;
        walkerof.assign(indexed.size(), -1);
        for (const auto& rank : ranked)
        {
            walkerof[static_cast<size_t>(rank.second->index)] = static_cast<int>(walkers.size());
            walkers.push_back(rank.second);
            tracks.push_back(TrackOf(*rank.second));
            onpoints.push_back(OnItsPoint(*rank.second));
            onpoint += onpoints.back();
        }
        ranked.clear();
    }

    Gathering::Track Gathering::TrackOf(const Agent& agent) const
    {
        const dtCrowdAgent& member = Member(agent);
        Track track = {member.npos[0], member.npos[2], 0, 0, member.npos[0], member.npos[2], member.npos[0], member.npos[2]};
        float away[3] = {agent.destination.x - member.npos[0], 0, agent.destination.z - member.npos[2]};
        const float length = dtVlen(away);
        if (length > 0)
        {
            track.ux = away[0] / length;
            track.uz = away[2] / length;
        }
        const int count = member.ncorners;
        const bool end = count > 0 && (member.cornerFlags[count - 1] & DT_STRAIGHTPATH_END);
        for (int n = 0; n < count + (end ? 0 : 1); ++n)
        {
            const float* const to = n < count ? &member.cornerVerts[n * 3] : member.targetPos;
            track.minx = std::min(track.minx, to[0]);
            track.minz = std::min(track.minz, to[2]);
            track.maxx = std::max(track.maxx, to[0]);
            track.maxz = std::max(track.maxz, to[2]);
        }
        return track;
    }

    // The agent nearest the point walks on to it alone, and stands there once others stand
    // around it. Standing are the agents linked to it by a chain of agents that touch, all
    // sent there; an agent in no such chain walks on.
    void Gathering::Place()
    {
        places.assign(walkers.size(), Walking);
        placed = 0;
        for (bool changed = true; changed;)
        {
            changed = false;
            for (size_t n = 0; n < walkers.size(); ++n)
            {
                if (places[n] != Walking) continue;
                const bool near = onpoints[n] || HeldNearItsPoint(*walkers[n]);
                if ((near && walkers[n]->arrived && Touches(n, Walking)) || Touches(n, OnPoint))
                    places[n] = Standing;
                else if (near)
                    places[n] = OnPoint;
                if (places[n] == Walking) continue;
                changed = true;
                ++placed;
            }
        }
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (places[n] == OnPoint && Touches(n, Standing)) places[n] = Standing;
        }
        SendOn();
    }

    // Stopping where it meets the first of those standing, a crowd coming in through a
    // door would stand in a column back out through it, and one coming from one side would
    // grow a branching tree. So one that meets those standing goes round them to a free
    // place well nearer the point while there is one, and while others new to the
    // gathering still come, those standing farther out step into free places beside them
    // nearer the point, as sand settles into a heap. Those nearest the point choose first.
    void Gathering::SendOn()
    {
        sent.assign(walkers.size(), -1);
        rooms.clear();
        roomsfound = false;
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            const bool settles = Settles(n);
            if (!settles && !Seeks(n)) continue;
            if (Stalled(n)) continue;
            if (AtItsRoom(n))
            {
                places[n] = Standing;
                Take(Member(*walkers[n]).npos);
                continue;
            }
            if (!roomsfound) FindRooms();
            sent[n] = RoomFor(n, settles);
            if (sent[n] < 0)
            {
                if (places[n] == Standing) Take(Member(*walkers[n]).npos);
                continue;
            }
            places[n] = Walking;
            Take(rooms[static_cast<size_t>(sent[n])].at);
        }
    }

    // One standing on the stairs up or down to its point looks again at every step: it
    // stands where the rest of its gathering come by.
    bool Gathering::Seeks(const size_t walker) const
    {
        const Agent& agent = *walkers[walker];
        return (places[walker] == Standing && (!agent.arrived || !OnItsLevel(agent))) ||
               (agent.aiming && places[walker] == Walking);
    }

    // One standing off its point, only while walkers new to its gathering come: once all
    // stand, the gathering stands still, and those stepping aside for one walking past stay
    // where they stepped. Those near the point stay when the one on it leaves.
    bool Gathering::Settles(const size_t walker) const
    {
        const Agent& agent = *walkers[walker];
        if (places[walker] != Standing || !agent.arrived || NearItsPoint(agent)) return false;
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (places[n] == Walking && !walkers[n]->joined && SameDestination(agent, *walkers[n])) return true;
        }
        return false;
    }

    bool Gathering::Stalled(const size_t walker)
    {
        Agent& agent = *walkers[walker];
        if (!agent.aiming) return false;
        const dtCrowdAgent& member = Member(agent);
        const float aim[3] = {agent.aim.x, agent.aim.y, agent.aim.z};
        float way[3];
        Direction(way, member.npos, aim, 0);
        if (dtVdot2D(member.vel, way) < SlowShare * agent.parameters.maxSpeed)
            ++agent.stalled;
        else
            agent.stalled = 0;
        if (agent.stalled >= PressSteps && !OnItsLevel(agent)) agent.pressing = true;
        return agent.stalled >= StallSteps && places[walker] == Standing;
    }

    bool Gathering::AtItsRoom(const size_t walker) const
    {
        const Agent& agent = *walkers[walker];
        if (!agent.aiming) return false;
        const float aim[3] = {agent.aim.x, agent.aim.y, agent.aim.z};
        const float arrive = ArriveShare * agent.parameters.radius;
        return dtVdist2DSqr(Member(agent).npos, aim) <= arrive * arrive;
    }

    void Gathering::FindRooms()
    {
        roomsfound = true;
        occupied.clear();
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (Placed(n)) occupied.push_back(Member(*walkers[n]).npos);
        }
        for (const Rest& rest : rests) occupied.push_back(rest.at);
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (Placed(n)) AddRooms(n);
        }
    }

    // On its point, or standing since a step before: those that met them only now may
    // still go on.
    bool Gathering::Placed(const size_t walker) const
    {
        return places[walker] == OnPoint || (places[walker] == Standing && walkers[walker]->arrived);
    }

    // Only beside those on their point's level: a place on the floor under a point upstairs
    // is no nearer it for being under it, and one on the stairs up to it is where the rest
    // come by.
    void Gathering::AddRooms(const size_t beside)
    {
        if (!OnItsLevel(*walkers[beside])) return;
        const dtCrowdAgent& member = Member(*walkers[beside]);
        const float distance = 2 * member.params.radius + RoomGap;
        for (int k = 0; k < RoomDirections; ++k)
        {
            float direction[3];
            Around(k, direction);
            Room room = {{0, 0, 0}, beside, Unknown, 0, false};
            dtVmad(room.at, member.npos, direction, distance);
            if (Free(room.at, member.params.height)) rooms.push_back(room);
        }
    }

    bool Gathering::Free(const float* at, const float height) const
    {
        const float reach = 2 * mesh.agentradius - RoomSlack;
        for (const float* const other : occupied)
        {
            if (OneLevel(at[1], height, other[1], height) && dtVdist2DSqr(at, other) < reach * reach) return false;
        }
        return true;
    }

    bool Gathering::Clear(const float* from, const float* to, const float share) const
    {
        const float reach = share * 2 * mesh.agentradius;
        float way[3];
        const float length = Direction(way, from, to, 0);
        for (const float* const other : occupied)
        {
            if (other == from || !OneLevel(from[1], mesh.agentheight, other[1], mesh.agentheight)) continue;
            float offset[3];
            dtVsub(offset, other, from);
            const float along = std::max(0.0f, std::min(length, dtVdot2D(offset, way)));
            float nearest[3];
            dtVmad(nearest, from, way, along);
            if (dtVdist2DSqr(nearest, other) < reach * reach) return false;
        }
        return true;
    }

    bool Gathering::OpenOutward(const float* at) const
    {
        for (int k = 0; k < RoomDirections; ++k)
        {
            float direction[3], to[3];
            Around(k, direction);
            dtVmad(to, at, direction, OutwardReach);
            if (Clear(at, to, WayShare)) return true;
        }
        return false;
    }

    // Nothing of the mesh, a wall or its edge, lies between the member and the place.
    bool Gathering::Reaches(const dtCrowdAgent& member, const float* to, unsigned int* polygon) const
    {
        dtPolyRef path[RoomPolygons];
        int count = 0;
        float t = 0, normal[3];
        const dtStatus status =
            mesh.query->raycast(member.corridor.getFirstPoly(), member.npos, to,
                                mesh.crowd->getFilter(member.params.queryFilterType), &t, normal, path, &count, RoomPolygons);
        if (dtStatusFailed(status) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || t <= 1 || count < 1) return false;
        if (polygon) *polygon = path[count - 1];
        return true;
    }

    bool Gathering::Open(Room& room) const
    {
        if (room.reach == Unknown)
            room.reach = Reaches(Member(*walkers[room.beside]), room.at, &room.polygon) ? Reachable : Shut;
        return room.reach == Reachable;
    }

    // Of the rooms of its gathering nearer its point by the margin, those within the
    // margin of the nearest the point that it can go to; of them, the one nearest it.
    int Gathering::RoomFor(const size_t walker, const bool settles)
    {
        const Agent& agent = *walkers[walker];
        const dtCrowdAgent& member = Member(agent);
        const float point[3] = {agent.destination.x, agent.destination.y, agent.destination.z};
        const float radius = agent.parameters.radius;
        // One on the stairs or a ramp up or down to its point stands where the rest come
        // by: any room nearer the point is worth the walk.
        const float margin = settles ? radius : OnItsLevel(agent) ? MeetShare * radius : 0;
        const float farthest = std::sqrt(Left(agent)) - margin;
        const float reach = SettleShare * radius;
        const int aimed = Aimed(walker, settles);
        if (aimed >= 0) return aimed;
        choice.clear();
        for (size_t r = 0; r < rooms.size(); ++r)
        {
            const Room& room = rooms[r];
            if (room.taken || !SameDestination(agent, *walkers[room.beside]) ||
                (settles && dtVdist2DSqr(room.at, member.npos) > reach * reach))
                continue;
            const float left = std::sqrt(dtVdist2DSqr(room.at, point));
            const float way = settles ? 0 : std::sqrt(dtVdist2DSqr(room.at, member.npos));
            if (left + TripWeight * way > farthest) continue;
            choice.emplace_back(left + WayWeight * way, r);
        }
        std::sort(choice.begin(), choice.end());
        float nearest = -1;
        int best = -1;
        float bestway = 0;
        for (const auto& c : choice)
        {
            if (nearest >= 0 && c.first > nearest + margin) break;
            Room& room = rooms[c.second];
            if (!Fits(walker, room, settles)) continue;
            if (nearest < 0) nearest = c.first;
            const float way = Way(agent, room);
            if (best >= 0 && way >= bestway) continue;
            best = static_cast<int>(c.second);
            bestway = way;
        }
        return best;
    }

    // The room it is on its way to stays its own while it is free and open: it was well
    // nearer the point than where the walker met those standing, but looked at again from
    // each step of the way there it would be given up short of it, and the walker would
    // stand where it then is, on the stairs it came up by. On the point's level it is given
    // up once the walker has mostly got no nearer it for a while: held up short of it by
    // those standing, the walker would press on them for good.
    int Gathering::Aimed(const size_t walker, const bool settles)
    {
        const Agent& agent = *walkers[walker];
        if (!agent.aiming || (OnItsLevel(agent) && agent.held >= StallSteps)) return -1;
        for (size_t r = 0; r < rooms.size(); ++r)
        {
            Room& room = rooms[r];
            if (!room.taken && SameDestination(agent, *walkers[room.beside]) && Way(agent, room) < 0 &&
                Fits(walker, room, settles))
                return static_cast<int>(r);
        }
        return -1;
    }

    // How far the walker has to its room; none to the room it is on its way to already,
    // which it keeps while it is as good as any: choosing afresh, one between two rooms
    // about as near its point would turn from one to the other for ever.
    float Gathering::Way(const Agent& agent, const Room& room) const
    {
        const float aim[3] = {agent.aim.x, agent.aim.y, agent.aim.z};
        const float keep = agent.parameters.radius;
        if (agent.aiming && dtVdist2DSqr(room.at, aim) <= keep * keep) return -1;
        return dtVdist2DSqr(room.at, Member(agent).npos);
    }

    // One that settles steps straight to its room; one that meets them goes round them,
    // to a room those coming can reach.
    bool Gathering::Fits(const size_t walker, Room& room, const bool settles) const
    {
        if (!Open(room)) return false;
        if (!settles) return OpenOutward(room.at);
        const dtCrowdAgent& member = Member(*walkers[walker]);
        return Clear(member.npos, room.at, WayShare) && Reaches(member, room.at, nullptr);
    }

    // Rooms within touching distance of where one stands or is sent are gone.
    void Gathering::Take(const float* at)
    {
        const float reach = 2 * mesh.agentradius - RoomSlack;
        for (Room& room : rooms)
        {
            if (dtVdist2DSqr(room.at, at) < reach * reach) room.taken = true;
        }
    }

    bool Gathering::Touches(const size_t walker, const char least) const
    {
        // Nobody placed yet, nobody resting: nearly every step of a crowd on its way.
        if (least > Walking && !placed && rests.empty()) return false;
        const Agent& agent = *walkers[walker];
        const dtCrowdAgent& member = Member(agent);
        char slow = -1;
        const auto within = [&](const float* at, const float height, const float radius) {
            if (slow < 0) slow = HeldUp(agent) ? 1 : 0;
            const float touching = agent.parameters.radius + radius;
            const float reach = slow ? 2 * touching : touching + StopGap;
            return OneLevel(member.npos[1], member.params.height, at[1], height) &&
                   dtVdist2DSqr(member.npos, at) <= reach * reach;
        };
        // No farther than two touching distances of agents of the mesh's radius.
        const float farthest = 4 * mesh.agentradius;
        const Track& own = tracks[walker];
        for (size_t n = 0; n < walkers.size() && (least == Walking || placed); ++n)
        {
            const float dx = tracks[n].x - own.x, dz = tracks[n].z - own.z;
            if (n == walker || places[n] < least || dx * dx + dz * dz > farthest * farthest ||
                !SameDestination(agent, *walkers[n]))
                continue;
            const dtCrowdAgent& other = Member(*walkers[n]);
            if (within(other.npos, other.params.height, other.params.radius)) return true;
        }
        // A character resting where the walker was sent stands there as one standing would.
        for (const Rest& rest : rests)
        {
            if (SentTo(agent, rest) && within(rest.at, rest.height, mesh.agentradius)) return true;
        }
        return false;
    }

    void Gathering::Apply()
    {
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            Agent& agent = *walkers[n];
            if (places[n] == Standing)
            {
                Stand(agent);
                continue;
            }
            const bool stood = agent.arrived;
            agent.arrived = false;
            if (sent[n] >= 0)
            {
                SendTo(agent, rooms[static_cast<size_t>(sent[n])], stood);
                continue;
            }
            if (!stood && !agent.aiming) continue;
            agent.aiming = false;
            agent.pressing = false;
            const float target[3] = {agent.destination.x, agent.destination.y, agent.destination.z};
            mesh.crowd->requestMoveTarget(agent.index, agent.targetpolygon, target);
        }
    }

    void Gathering::Stand(Agent& agent)
    {
        agent.aiming = false;
        agent.pressing = false;
        if (agent.arrived) return;
        agent.arrived = true;
        agent.joined = true;
        // It stops at once: what it still had of its speed would carry it into the others.
        mesh.crowd->resetMoveTarget(agent.index);
        dtCrowdAgent& member = Member(agent);
        dtVset(member.vel, 0, 0, 0);
        dtVset(member.nvel, 0, 0, 0);
    }

    // The crowd is asked anew only once the room moved farther than the walker's radius:
    // each request plans its way afresh.
    void Gathering::SendTo(Agent& agent, const Room& room, const bool stood)
    {
        const Vec3 aim(room.at[0], room.at[1], room.at[2]);
        if (!stood && agent.aiming && aim.DistanceToPoint(agent.aim) <= agent.parameters.radius) return;
        if (!agent.aiming)
        {
            agent.stalled = 0;
            agent.pressing = false;
        }
        agent.aiming = true;
        agent.aim = aim;
        mesh.crowd->requestMoveTarget(agent.index, room.polygon, room.at);
    }

    // The crowd's own push-out averages the pushes of all the neighbours, so a pressed
    // knot never comes apart, and it leaves agents without speed that stand exactly on
    // each other where they are. The pairs kept here are pushed fully apart instead.
    // Only a push moves an agent here, and only the agents it pushes: their footprints are
    // marked again after it. Each pass finds those near each agent across x among the
    // footprints in the order of their x, as far as a touching distance and the most a pass
    // of pushes moves one, and takes the pairs in the order of the agents as ever.
    void Gathering::Separate()
    {
        footprints.resize(present.size());
        float widest = 0;
        for (size_t n = 0; n < present.size(); ++n)
        {
            Mark(n);
            widest = std::max(widest, footprints[n].radius);
        }
        const float window = 4 * widest;
        bool pushed = true;
        for (int pass = 0; pass < SeparationPasses && pushed; ++pass)
        {
            pushed = false;
            byx.resize(present.size());
            for (size_t n = 0; n < present.size(); ++n) byx[n] = {footprints[n].x, n};
            std::sort(byx.begin(), byx.end());
            rank.resize(present.size());
            for (size_t k = 0; k < byx.size(); ++k) rank[byx[k].second] = k;
            for (size_t a = 0; a < present.size(); ++a)
            {
                nearby.clear();
                const float x = byx[rank[a]].first;
                for (size_t k = rank[a] + 1; k < byx.size() && byx[k].first - x < window; ++k)
                    if (byx[k].second > a) nearby.push_back(byx[k].second);
                for (size_t k = rank[a]; k-- > 0 && x - byx[k].first < window;)
                    if (byx[k].second > a) nearby.push_back(byx[k].second);
                std::sort(nearby.begin(), nearby.end());
                for (const size_t b : nearby)
                {
                    if (Apart(a, b) || !PushApart(a, b)) continue;
                    pushed = true;
                    Mark(a);
                    Mark(b);
                }
                for (const Rest& rest : rests)
                {
                    if (!PushOff(a, rest)) continue;
                    pushed = true;
                    Mark(a);
                }
            }
        }
    }

    void Gathering::Mark(const size_t agent)
    {
        const dtCrowdAgent& member = *members[agent];
        footprints[agent] = {member.npos[0], member.npos[2], member.params.radius};
    }

    // The very test PushApart begins with, on the same floats.
    bool Gathering::Apart(const size_t first, const size_t second) const
    {
        const Footprint& a = footprints[first];
        const Footprint& b = footprints[second];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float reach = a.radius + b.radius;
        return dx * dx + dz * dz >= reach * reach;
    }

    bool Gathering::PushApart(const size_t first, const size_t second)
    {
        dtCrowdAgent& a = *members[first];
        dtCrowdAgent& b = *members[second];
        const float reach = a.params.radius + b.params.radius;
        if (dtVdist2DSqr(a.npos, b.npos) >= reach * reach || !OneLevel(a, b) ||
            !Kept(*present[first], *present[second]))
            return false;
        if (Passes(*present[second], *present[first]) &&
            MakeWay(a, b, Backs(*present[first], *present[second]), present[first]->yielding))
            return true;
        if (Passes(*present[first], *present[second]) &&
            MakeWay(b, a, Backs(*present[second], *present[first]), present[second]->yielding))
            return true;
        float away[3];
        const float distance = Direction(away, b.npos, a.npos, present[first]->index);
        if (Queued(*present[first], *present[second])) Yield(first, second, away);
        const float half = (reach - distance) / 2;
        float to[3];
        dtVmad(to, a.npos, away, half);
        MoveAlongMesh(a, to);
        dtVmad(to, b.npos, away, -half);
        MoveAlongMesh(b, to);
        return true;
    }

    // Walkers pressing side by side into a doorway, each as hard as the other, hold each
    // other there for ever: of two walking to one place, the one farther from it stops
    // pressing on the other and lets it by.
    void Gathering::Yield(const size_t first, const size_t second, const float* away)
    {
        const bool firstbehind = Left(*present[first]) > Left(*present[second]);
        dtCrowdAgent& behind = *members[firstbehind ? first : second];
        float ahead[3];
        dtVscale(ahead, away, firstbehind ? -1.0f : 1.0f);
        const float pressing = dtVdot2D(behind.vel, ahead);
        if (pressing > 0) dtVmad(behind.vel, behind.vel, ahead, -pressing);
    }

    // It steps aside, across the walker's way, just far enough to let it by: pushed
    // straight away from the walker it would be carried along in front of it. One giving
    // way that the mesh keeps from stepping aside far enough, in a doorway or a corridor,
    // goes back before the walker instead, until it can.
    bool Gathering::MakeWay(dtCrowdAgent& standing, dtCrowdAgent& walker, const bool backs, const bool keeps)
    {
        float way[3] = {walker.vel[0], 0, walker.vel[2]};
        if (dtVlen(way) < LeastSpeed) dtVset(way, walker.dvel[0], 0, walker.dvel[2]);
        const float speed = dtVlen(way);
        if (speed < LeastSpeed) return false;
        dtVscale(way, way, 1 / speed);
        const float reach = standing.params.radius + walker.params.radius;
        float side[3];
        float ahead = Across(standing, walker, way, side);
        const float aside = dtVlen(side);
        // One right in the way steps to the walker's left.
        if (aside > 0.0001f)
            dtVscale(side, side, 1 / aside);
        else
            dtVset(side, -way[2], 0, way[0]);
        const float clear = std::sqrt(std::max(0.0f, reach * reach - ahead * ahead));
        float to[3];
        dtVmad(to, standing.npos, side, clear - aside);
        MoveAlongMesh(standing, to);
        // Where the mesh kept one giving way from stepping aside far enough, the walker
        // keeps to the other side as far as the mesh lets it: one going back before
        // walkers that pass it on both sides of a corridor they pass abreast in would be
        // carried along it.
        float across[3];
        ahead = Across(standing, walker, way, across);
        const float lacking = std::sqrt(std::max(0.0f, reach * reach - ahead * ahead)) - dtVlen(across);
        if (keeps && lacking > 0)
        {
            dtVmad(to, walker.npos, side, -lacking);
            MoveAlongMesh(walker, to);
        }
        // Once the walker keeping to the other side is beside it, one going back before it
        // would only be carried along by the rest of its file.
        if (backs && (ahead > 0 || !keeps))
        {
            ahead = Across(standing, walker, way, side);
            const float before = std::sqrt(std::max(0.0f, reach * reach - dtVlenSqr(side)));
            dtVmad(to, standing.npos, way, std::max(0.0f, before - ahead));
            MoveAlongMesh(standing, to);
        }
        float back[3];
        const float gap = Direction(back, standing.npos, walker.npos, 0);
        if (gap >= reach) return true;
        // A wall or the mesh's edge kept it from making way enough: the walker takes the rest.
        if (gap <= 0.0001f) dtVset(back, -way[0], 0, -way[2]);
        dtVmad(to, walker.npos, back, reach - gap);
        MoveAlongMesh(walker, to);
        return true;
    }

    // How far the standing one is ahead of the walker along its way, and its offset
    // across that way.
    float Gathering::Across(const dtCrowdAgent& standing, const dtCrowdAgent& walker, const float* way, float* side)
    {
        float offset[3];
        dtVsub(offset, standing.npos, walker.npos);
        const float ahead = dtVdot2D(offset, way);
        dtVset(side, offset[0] - ahead * way[0], 0, offset[2] - ahead * way[2]);
        return ahead;
    }

    // Two walking different ways that meet face to face where the crowd's avoidance finds
    // no way past, in a doorway or a corridor, hold each other there for good: once both
    // have been held up a while, the one with more room about it gives way, as one
    // standing does for a walker going past, and walks on once nobody comes at it. Of two
    // bound one way jammed side by side in a doorway's mouth, the one farther from its
    // point lets the other in first.
    void Gathering::GiveWay(const float step)
    {
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            // Jostled to and fro where it stands, one held up gets on now and then: what
            // counts is that it mostly does not.
            Agent* const agent = walkers[n];
            if (Aside(*agent))
                agent->held = 0;
            else
                agent->held = Creeps(n, step) ? agent->held + 1 : std::max(0, agent->held - 2);
        }
        for (size_t a = 0; a < walkers.size(); ++a)
        {
            const bool held = walkers[a]->held >= HeldSteps;
            MakeRoom(*walkers[a], held);
            if (!held) continue;
            for (size_t b = a + 1; b < walkers.size() && !walkers[a]->yielding; ++b)
            {
                if (walkers[b]->held < HeldSteps) continue;
                if (Meet(*walkers[a], *walkers[b]))
                {
                    const bool first = Clearance(*walkers[a]) >= Clearance(*walkers[b]);
                    Agent& yielder = first ? *walkers[a] : *walkers[b];
                    StandAside(yielder);
                    yielder.backing = !Abreast(yielder, first ? *walkers[b] : *walkers[a]);
                }
                else if (Jammed(*walkers[a], *walkers[b]))
                {
                    // The walkers are sorted nearest their points first.
                    StandAside(*walkers[b]);
                }
            }
        }
        KeepTurns();
        KeepFiles();
        KeepOrder();
    }

    // Squads meeting at a door in a stretch where two do not pass abreast held each other
    // there, whole files standing, the heads of both pressed into its mouth: one about to
    // go into such a stretch, while another of a different way is in it and coming at it
    // along its path, waits aside for its turn, and its file with it, as one giving way.
    void Gathering::KeepTurns()
    {
        narrow.assign(walkers.size(), -1);
        turns.assign(walkers.size(), 0);
        // Those that may come at another, with where they are, their way and its heading, in
        // the order of their headings: a walker looks only at those heading more than a right
        // angle off its own way, which lie on one arc of that order, before the dearer checks.
        comers.clear();
        for (size_t b = 0; b < walkers.size(); ++b)
        {
            const Agent& other = *walkers[b];
            const dtCrowdAgent& coming = Member(other);
            if (Aside(other) || other.aiming || !Walks(coming)) continue;
            comers.walker.push_back(b);
            comers.x.push_back(coming.npos[0]);
            comers.z.push_back(coming.npos[2]);
            comers.dx.push_back(coming.dvel[0]);
            comers.dz.push_back(coming.dvel[2]);
            comers.heading.push_back(Heading(coming.dvel[0], coming.dvel[2]));
        }
        const size_t count = comers.walker.size();
        comers.order.resize(count);
        for (size_t c = 0; c < count; ++c) comers.order[c] = c;
        std::sort(comers.order.begin(), comers.order.end(),
                  [this](const size_t a, const size_t b) { return comers.heading[a] < comers.heading[b]; });
        comers.sorted.resize(count);
        for (size_t k = 0; k < count; ++k) comers.sorted[k] = comers.heading[comers.order[k]];
        for (size_t a = 0; a < walkers.size() && count; ++a)
        {
            Agent& agent = *walkers[a];
            if (agent.arrived || agent.aiming || agent.ordered || (agent.yielding && !agent.backing)) continue;
            const dtCrowdAgent& member = Member(agent);
            if (!Walks(member)) continue;
            const float range = member.params.pathOptimizationRange;
            // Those heading the other way lie about the heading 2 on, as far either way as they
            // head more than a right angle off its way.
            const float opposite = std::fmod(Heading(member.dvel[0], member.dvel[2]) + 2, 4.0f);
            const size_t from = static_cast<size_t>(
                std::lower_bound(comers.sorted.begin(), comers.sorted.end(), opposite) - comers.sorted.begin());
            facing.clear();
            for (size_t k = from; facing.size() < count; ++k)
            {
                const size_t c = comers.order[k % count];
                if (comers.dx[c] * member.dvel[0] + comers.dz[c] * member.dvel[2] >= 0) break;
                facing.push_back(c);
            }
            for (size_t k = from + count - 1; facing.size() < count; --k)
            {
                const size_t c = comers.order[k % count];
                if (comers.dx[c] * member.dvel[0] + comers.dz[c] * member.dvel[2] >= 0) break;
                facing.push_back(c);
            }
            for (const size_t c : facing)
            {
                // Facing each other and near.
                const float x = comers.x[c] - member.npos[0], z = comers.z[c] - member.npos[2];
                if (x * member.dvel[0] + z * member.dvel[2] <= 0 || x * comers.dx[c] + z * comers.dz[c] >= 0 ||
                    x * x + z * z > range * range)
                    continue;
                const size_t b = comers.walker[c];
                const dtCrowdAgent& coming = Member(*walkers[b]);
                // One that began to give way in this pass no longer comes at it.
                if (Aside(*walkers[b]) || SameDestination(agent, *walkers[b]) || Bound(agent, *walkers[b]) ||
                    !OneLevel(member, coming))
                    continue;
                if (!OnWay(member, coming) || !OnWay(coming, member)) continue;
                if (!Narrow(b) || Narrow(a)) continue;
                turns[a] = 1;
                if (!agent.yielding)
                {
                    StandAside(agent);
                    agent.backing = true;
                }
                break;
            }
        }
    }

    // The other is on a polygon of its path.
    bool Gathering::OnWay(const dtCrowdAgent& member, const dtCrowdAgent& other)
    {
        const dtPolyRef polygon = other.corridor.getFirstPoly();
        const dtPolyRef* const path = member.corridor.getPath();
        return std::find(path, path + member.corridor.getPathCount(), polygon) != path + member.corridor.getPathCount();
    }

    // The mesh across its way is too narrow for two abreast; found once a step.
    bool Gathering::Narrow(const size_t walker)
    {
        if (narrow[walker] < 0)
        {
            const dtCrowdAgent& member = Member(*walkers[walker]);
            float way[3];
            dtVset(way, member.dvel[0], 0, member.dvel[2]);
            dtVnormalize(way);
            const float right[3] = {way[2], 0, -way[0]};
            const float needed = AbreastShare * 2 * member.params.radius;
            const dtQueryFilter* const filter = mesh.crowd->getFilter(member.params.queryFilterType);
            const dtPolyRef polygon = member.corridor.getFirstPoly();
            const float width =
                Span(polygon, member.npos, right, needed, filter) + Span(polygon, member.npos, right, -needed, filter);
            narrow[walker] = width < needed ? 1 : 0;
        }
        return narrow[walker] == 1;
    }

    // Nobody gets by one standing on its point where the way takes one walker at a time, and
    // elsewhere only as it steps aside or the crowd's avoidance takes one round it, slowly
    // where others stand beside it: a walker sent to a point that came to it before those of
    // its way sent beyond it would hold them short of theirs for good, or have each of them
    // press past it in turn, or, made to go back before them, be carried past their points and
    // then hold them up on its way back (a squad leaving a room for points along a corridor 3
    // wide stood on them at 30 s, where one 2 wide took 17). So one waits, where it stands out
    // of their way, while others of its way beside it still have to pass its point, and goes
    // on after them; before those behind it it keeps its pace.
    void Gathering::KeepOrder()
    {
        asides.clear();
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (Aside(*walkers[n])) asides.push_back(n);
        }
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            Agent& agent = *walkers[n];
            if (agent.arrived || agent.aiming || (agent.yielding && !agent.ordered) || onpoints[n]) continue;
            const bool waits = Waits(n);
            if (waits && !agent.yielding) StandAside(agent);
            if (waits)
                agent.ordered = true;
            else if (agent.ordered)
            {
                // Still giving way to a file coming at it, it goes on waiting for that.
                agent.ordered = false;
                agent.yielding = waiting[n] != 0;
            }
        }
    }

    // Another of its way beside it still has to pass its point, and it stands out of that
    // one's way. Those giving way or waiting their own turn count too: they go on again after.
    bool Gathering::Waits(const size_t walker)
    {
        Agent& agent = *walkers[walker];
        const Track& own = tracks[walker];
        const dtCrowdAgent& member = Member(agent);
        const float point[3] = {agent.destination.x, agent.destination.y, agent.destination.z};
        const dtQueryFilter* const filter = mesh.crowd->getFilter(member.params.queryFilterType);
        const float near = 2 * mesh.agentradius;
        float across = 0, ownway = 0;
        bool alongfound = false;
        // Of those the crowd found near it, as many as it steers it by, and those out of its
        // step, giving way or waiting: the rest are not beside it.
        nearby.assign(asides.begin(), asides.end());
        for (int k = 0; k < member.nneis; ++k)
        {
            const int n = walkerof[static_cast<size_t>(member.neis[k].idx)];
            if (n >= 0) nearby.push_back(static_cast<size_t>(n));
        }
        for (const size_t n : nearby)
        {
            // Near it, bound its way and with the point by its way: the rest is dearer.
            const Track& track = tracks[n];
            const float dx = track.x - own.x, dz = track.z - own.z;
            if (n == walker || dx * dx + dz * dz > OrderReach * OrderReach ||
                own.ux * track.ux + own.uz * track.uz <= FileCone || point[0] < track.minx - near ||
                point[0] > track.maxx + near || point[2] < track.minz - near || point[2] > track.maxz + near)
                continue;
            const Agent* const other = walkers[n];
            const dtCrowdAgent& next = Member(*other);
            if (other->arrived || !OneLevel(member, next) || SameDestination(agent, *other) || onpoints[n])
                continue;
            if (!alongfound)
            {
                Along(member, point, across, ownway);
                alongfound = true;
            }
            const float touching = member.params.radius + next.params.radius;
            // Its way to the point is no shorter than the way there as the crow flies, less
            // touching distance across: farther than that, it is behind it on any way.
            const float sx = point[0] - track.x, sz = point[2] - track.z, behind = ownway + 2 * touching;
            if (sx * sx + sz * sz > behind * behind) continue;
            float length = 0;
            const float along = Along(next, point, across, length);
            // The other's point lies on past its own, if only a metre on; and the other is level
            // with it or ahead of it by less than touching distance. One keeps its pace before
            // those behind it, whatever their speed: they trail it, and get by it on its point
            // as it steps aside for them. Waiting also for those up to touching distance behind
            // it, it lost over 2 s where one a hair farther back cost it nothing and the other
            // 2.5 s. Its wait ends once the other is touching distance ahead, so it shrinks to
            // nothing as the other comes that far ahead.
            if (across > touching * touching || length - along <= touching / 2 || along < ownway - touching ||
                along > ownway + touching)
                continue;
            // Where two pass abreast at its point, that is: there one behind it gets by it as it
            // steps aside. Where the way takes one at a time nobody does, and it waits for those
            // up to touching distance behind it too.
            const float needed = AbreastShare * 2 * member.params.radius;
            const bool abreast = Width(agent.targetpolygon, point, needed, filter) >= needed;
            if (along > ownway && abreast) continue;
            // One faster than it that gets touching distance ahead of it before it comes to its
            // point goes by anyway: the wait it spares shrinks to nothing as the other's lead
            // there does. Sparing every faster one, it waited a second for one as fast as itself
            // and not at all for one 4% faster, which then had to get by it on its point.
            const float gain = other->parameters.maxSpeed - agent.parameters.maxSpeed;
            if (gain > 0 && (touching + along - ownway) * agent.parameters.maxSpeed < gain * ownway) continue;
            // There one ahead of it on its way it trails anyway, as the crowd's avoidance has it:
            // held up behind one a touching distance ahead that got no farther, it stopped and set
            // off again and again.
            float nearest[3], onway[3];
            if (abreast && Ahead(member, next.npos, OrderReach, nearest, onway) < touching * touching) continue;
            // It waits where it stands out of the other's way: where two pass abreast, or in
            // the stretch off the other's way to its point.
            Along(next, member.npos, across, length);
            return across > touching * touching || Width(member.corridor.getFirstPoly(), member.npos, needed, filter) >= needed;
        }
        return false;
    }

    // How far along the member's way lies the point of it nearest the place, the square of
    // how far across from it the place lies, and how long the way is. Past the corners the
    // crowd steers by, the way is taken as going straight on to its target.
    float Gathering::Along(const dtCrowdAgent& member, const float* at, float& across, float& length)
    {
        const int count = member.ncorners;
        const bool end = count > 0 && (member.cornerFlags[count - 1] & DT_STRAIGHTPATH_END);
        const float* from = member.npos;
        float along = 0;
        across = dtVdist2DSqr(at, from);
        length = 0;
        for (int n = 0; n < count + (end ? 0 : 1); ++n)
        {
            const float* const to = n < count ? &member.cornerVerts[n * 3] : member.targetPos;
            float t = 0;
            const float distance = dtDistancePtSegSqr2D(at, from, to, t);
            const float stretch = std::sqrt(dtVdist2DSqr(from, to));
            if (distance < across)
            {
                across = distance;
                along = length + t * stretch;
            }
            length += stretch;
            from = to;
        }
        return along;
    }

    // Those waiting only moved when pushed on contact, half the overlap each, so that a
    // squad giving way stood packed in the door's mouth with the head of the other pressed
    // into it: one giving way steps off the ways of those walking by, as far as its speed
    // takes it in a step, before they come to it.
    void Gathering::ClearWays(const float step)
    {
        for (Agent* const yielder : walkers)
        {
            if (!yielder->yielding || yielder->ordered || yielder->arrived) continue;
            dtCrowdAgent& member = Member(*yielder);
            float left = yielder->parameters.maxSpeed * step;
            for (const Agent* const agent : walkers)
            {
                if (left <= 0) break;
                if (agent == yielder || Aside(*agent) || SameDestination(*agent, *yielder) || Bound(*agent, *yielder))
                    continue;
                const dtCrowdAgent& other = Member(*agent);
                if (!Walks(other) || !OneLevel(member, other)) continue;
                const float reach = ClearReach;
                if (dtVdist2DSqr(member.npos, other.npos) > reach * reach) continue;
                const float needed = member.params.radius + other.params.radius + StopGap;
                float nearest[3], way[3];
                if (Ahead(other, member.npos, reach, nearest, way) >= needed * needed) continue;
                float side[3];
                dtVset(side, member.npos[0] - nearest[0], 0, member.npos[2] - nearest[2]);
                const float distance = dtVlen(side);
                if (distance > 0.0001f)
                    dtVscale(side, side, 1 / distance);
                else
                    dtVset(side, -way[2], 0, way[0]);
                const float aside = std::min(needed - distance, left);
                float to[3], from[3];
                dtVcopy(from, member.npos);
                dtVmad(to, member.npos, side, aside);
                MoveAlongMesh(member, to);
                left -= std::sqrt(dtVdist2DSqr(from, member.npos));
                if (left <= 0) continue;
                // Where the mesh keeps it from stepping far enough aside, and the walker
                // has no room on the other side of its way to pass it, it goes back before it.
                float offset[3];
                dtVset(offset, member.npos[0] - nearest[0], 0, member.npos[2] - nearest[2]);
                const float now = dtVlen(offset);
                const float touching = member.params.radius + other.params.radius;
                if (now >= touching) continue;
                const dtQueryFilter* const filter = mesh.crowd->getFilter(other.params.queryFilterType);
                dtPolyRef polygon = 0;
                const float extents[3] = {other.params.radius, other.params.height, other.params.radius};
                float onmesh[3];
                if (dtStatusFailed(mesh.query->findNearestPoly(nearest, extents, filter, &polygon, onmesh)) || !polygon)
                    continue;
                float away[3];
                dtVscale(away, side, -1);
                const float room = Span(polygon, onmesh, away, touching, filter);
                if (now + room >= touching) continue;
                dtVmad(to, member.npos, way, left);
                MoveAlongMesh(member, to);
                left = 0;
            }
        }
    }

    // The square of the distance from the point to the walker's way over its next reach
    // of path, and where on it and in which direction that nearest point lies.
    float Gathering::Ahead(const dtCrowdAgent& member, const float* at, const float reach, float* nearest, float* way)
    {
        const int count = member.ncorners;
        const bool end = count > 0 && (member.cornerFlags[count - 1] & DT_STRAIGHTPATH_END);
        const float* from = member.npos;
        float closest = -1, length = 0;
        dtVcopy(nearest, from);
        dtVset(way, member.dvel[0], 0, member.dvel[2]);
        dtVnormalize(way);
        for (int n = 0; n < count + (end ? 0 : 1) && length < reach; ++n)
        {
            const float* const to = n < count ? &member.cornerVerts[n * 3] : member.targetPos;
            float stretch = std::sqrt(dtVdist2DSqr(from, to));
            if (stretch < 0.0001f) continue;
            float direction[3];
            dtVset(direction, (to[0] - from[0]) / stretch, 0, (to[2] - from[2]) / stretch);
            stretch = std::min(stretch, reach - length);
            float end2[3];
            dtVmad(end2, from, direction, stretch);
            float t = 0;
            const float distance = dtDistancePtSegSqr2D(at, from, end2, t);
            if (closest < 0 || distance < closest)
            {
                closest = distance;
                dtVlerp(nearest, from, end2, t);
                dtVcopy(way, direction);
            }
            length += stretch;
            from = to;
        }
        return closest < 0 ? dtVdist2DSqr(at, from) : closest;
    }

    // Walkers standing on their points a metre or two apart hold one that has to come by
    // short of them for good: the crowd's avoidance finds no way between them. Those near
    // ahead of one held up step aside as it comes, as those standing round a point do, and
    // back onto their points once it is by. So does one its way leads through before it is
    // held up: one that came up behind another standing on its point lost 2.5 s, stalled there
    // a second before it stepped aside, where one level with it would have lost none.
    void Gathering::MakeRoom(const Agent& walker, const bool held)
    {
        // Only those on their points step aside: nearly every step of a crowd on its way has none.
        if (!onpoint) return;
        const dtCrowdAgent& member = Member(walker);
        if (!held && !Walks(member)) return;
        const auto makes = [&](const size_t n) {
            Agent& agent = *walkers[n];
            if (&agent == &walker || Aside(agent) || !onpoints[n] || SameDestination(agent, walker)) return;
            const dtCrowdAgent& other = Member(agent);
            const float touching = member.params.radius + other.params.radius;
            const float reach = FaceShare * touching, needed = touching + StopGap;
            float nearest[3], way[3];
            if (Walks(other) || !OneLevel(member, other) || !Toward(member, other.npos, reach)) return;
            // Before the walker is held up, only where two pass abreast: where the way takes one
            // at a time, one stepping aside is carried along before it.
            const float abreast = AbreastShare * touching;
            if (held || (Ahead(member, other.npos, reach, nearest, way) < needed * needed &&
                         Width(other.corridor.getFirstPoly(), other.npos, abreast,
                               mesh.crowd->getFilter(other.params.queryFilterType)) >= abreast))
                StandAside(agent);
        };
        if (held)
        {
            for (size_t n = 0; n < walkers.size(); ++n) makes(n);
            return;
        }
        // Those on their points are among the walkers, and one on its way is among those the
        // crowd found near it.
        for (int k = 0; k < member.nneis; ++k)
        {
            const int n = walkerof[static_cast<size_t>(member.neis[k].idx)];
            if (n >= 0) makes(static_cast<size_t>(n));
        }
    }

    void Gathering::StandAside(Agent& yielder)
    {
        yielder.yielding = true;
        yielder.held = 0;
        dtCrowdAgent& member = Member(yielder);
        dtVset(member.vel, 0, 0, 0);
        dtVset(member.nvel, 0, 0, 0);
    }

    // One giving way where two cannot pass abreast goes back before those coming at it,
    // and those walking its way behind it would press it back in, the one nearest it
    // first: so they give way with it, one after another back along its file, and wait, or
    // go back before it, until nobody comes at the file's head. Where two pass abreast, the
    // one giving way steps aside alone. Waiting is handed on from those met only, so that
    // no ring of those waiting keeps itself waiting.
    void Gathering::KeepFiles()
    {
        waiting.assign(walkers.size(), 0);
        queue.clear();
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            if (!walkers[n]->yielding) continue;
            const bool met = Oncoming(*walkers[n]);
            if (!turns[n] && !met && !Behind(*walkers[n])) continue;
            waiting[n] = 1;
            if (met && walkers[n]->backing) queue.push_back(n);
        }
        for (size_t next = 0; next < queue.size(); ++next)
        {
            const Agent& ahead = *walkers[queue[next]];
            for (size_t n = 0; n < walkers.size(); ++n)
            {
                if (waiting[n] || walkers[n]->arrived || !Follows(*walkers[n], ahead)) continue;
                waiting[n] = 1;
                queue.push_back(n);
            }
        }
        for (size_t n = 0; n < walkers.size(); ++n)
        {
            Agent& agent = *walkers[n];
            if (waiting[n] && !agent.yielding)
            {
                StandAside(agent);
                agent.backing = true;
            }
            else if (!waiting[n])
            {
                agent.yielding = false;
                agent.backing = false;
            }
        }
    }

    // The mesh leaves room for both side by side where either stands and half-way between
    // them, whichever way they pass: they may meet either side of a doorway, and at a slant.
    bool Gathering::Abreast(const Agent& yielder, const Agent& walker) const
    {
        const dtCrowdAgent& member = Member(yielder);
        const dtCrowdAgent& other = Member(walker);
        const dtQueryFilter* const filter = mesh.crowd->getFilter(member.params.queryFilterType);
        float middle[3];
        dtVlerp(middle, member.npos, other.npos, 0.5f);
        const float needed = AbreastShare * (member.params.radius + other.params.radius);
        // A wall between them, or a way too winding to follow, leaves the middle unknown.
        dtPolyRef polygon = 0;
        const bool through = Reaches(member, middle, &polygon);
        return Width(member.corridor.getFirstPoly(), member.npos, needed, filter) >= needed &&
               Width(other.corridor.getFirstPoly(), other.npos, needed, filter) >= needed &&
               (!through || Width(polygon, middle, needed, filter) >= needed);
    }

    // Two files meeting where two pass abreast spread across the way as each of them steers
    // round those coming, and weave through each other: one caught between two of the other file is
    // carried back before them. So where the mesh hems them in, one walking towards another
    // coming the other way keeps to its right of it, touching distance and a gap apart across
    // its way, each of the two taking half of what they lack, and to its own half of the way,
    // stepping aside at no more than a share of its speed: each file keeps to its right, one
    // walker after another as those of the other file come near. One going to a room beside
    // those standing, and two sent to one place, are a gathering, not files.
    void Gathering::KeepSides(const float step)
    {
        for (Agent* const agent : walkers)
        {
            if (Aside(*agent) || agent->aiming) continue;
            dtCrowdAgent& member = Member(*agent);
            if (!Walks(member)) continue;
            float way[3];
            dtVset(way, member.dvel[0], 0, member.dvel[2]);
            dtVnormalize(way);
            // The engine's frame is left-handed: heading along +x, the right lies along -z.
            const float right[3] = {way[2], 0, -way[0]};
            // Of those the crowd found near it, as many as it steers it by.
            meeting.clear();
            for (int n = 0; n < member.nneis; ++n)
            {
                const Agent* const coming = indexed[static_cast<size_t>(member.neis[n].idx)];
                if (!coming || !coming->moving || Aside(*coming)) continue;
                const dtCrowdAgent& other = Member(*coming);
                const float against = -dtVdot2D(other.dvel, way);
                if (against <= 0 || !Walks(other) || against < FileCone * dtVlen(other.dvel) ||
                    !OneLevel(member, other) || SameDestination(*agent, *coming))
                    continue;
                float offset[3];
                dtVsub(offset, other.npos, member.npos);
                const float ahead = dtVdot2D(offset, way);
                if (ahead < -member.params.radius) continue;
                const float touching = member.params.radius + other.params.radius;
                meeting.emplace_back(touching + StopGap + dtVdot2D(offset, right), coming);
            }
            // The one it lacks most of passing that it meets in a corridor.
            std::sort(meeting.begin(), meeting.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            const float touching = 2 * member.params.radius;
            const float reach = CorridorShare * touching;
            const auto met = std::find_if(meeting.begin(), meeting.end(), [&](const auto& meet) {
                return HemmedBetween(member, Member(*meet.second), right, reach) && Abreast(*agent, *meet.second);
            });
            if (met == meeting.end()) continue;
            const float lacking = std::max(0.0f, met->first);
            // Its half of the way lies half touching distance and the gap right of the middle,
            // as two passing there would stand: kept only apart from each other, the files
            // would part along a line anywhere across the corridor, and one of them walk the
            // middle.
            const dtQueryFilter* const filter = mesh.crowd->getFilter(member.params.queryFilterType);
            const dtPolyRef polygon = member.corridor.getFirstPoly();
            const float rightward = Span(polygon, member.npos, right, reach, filter);
            const float leftward = Span(polygon, member.npos, right, -reach, filter);
            const float off =
                Hemmed(rightward, leftward, reach, touching) ? (rightward - leftward + touching + StopGap) / 2 : 0;
            const float aside = std::min(std::max(lacking / 2, off), SideShare * agent->parameters.maxSpeed * step);
            if (aside <= 0) continue;
            float to[3];
            dtVmad(to, member.npos, right, aside);
            MoveAlongMesh(member, to);
            // The crowd turns its velocity only a little at each step, and what of it leads
            // back across would undo the step aside.
            const float undoing = dtVdot2D(member.vel, right);
            if (undoing < 0) dtVmad(member.vel, member.vel, right, -undoing);
        }
    }

    // Across the way the mesh is narrower than the reach, and leaves room for two abreast: on
    // an open floor, or by one wall of it, the crowd's avoidance takes two by each other, and
    // in the mouth of a corridor too narrow for two one gives way.
    bool Gathering::Hemmed(const float rightward, const float leftward, const float reach, const float touching)
    {
        const float width = rightward + leftward;
        return width < reach && width >= AbreastShare * touching;
    }

    // Half-way between the two: there they pass, or the one coming out of a corridor meets the
    // one going in.
    bool Gathering::HemmedBetween(const dtCrowdAgent& member, const dtCrowdAgent& other, const float* right,
                                  const float reach) const
    {
        float middle[3];
        dtVlerp(middle, member.npos, other.npos, 0.5f);
        dtPolyRef polygon = 0;
        if (!Reaches(member, middle, &polygon)) return false;
        const dtQueryFilter* const filter = mesh.crowd->getFilter(member.params.queryFilterType);
        return Hemmed(Span(polygon, middle, right, reach, filter), Span(polygon, middle, right, -reach, filter), reach,
                      member.params.radius + other.params.radius);
    }

    // The narrowest the mesh is through the place on the polygon, across the room
    // directions of one half turn, as far as the reach each way.
    float Gathering::Width(const dtPolyRef polygon, const float* at, const float reach,
                           const dtQueryFilter* filter) const
    {
        float narrowest = 2 * reach;
        for (int k = 0; k < RoomDirections / 2; ++k)
        {
            float side[3], width = 0;
            Around(k, side);
            for (const float sign : {1.0f, -1.0f}) width += Span(polygon, at, side, sign * reach, filter);
            narrowest = std::min(narrowest, width);
        }
        return narrowest;
    }

    // How far the mesh goes from the place on the polygon along the direction, as far as the
    // reach; nothing where the look fails.
    float Gathering::Span(const dtPolyRef polygon, const float* at, const float* direction, const float reach,
                          const dtQueryFilter* filter) const
    {
        float to[3], t = 0, normal[3];
        dtVmad(to, at, direction, reach);
        if (dtStatusFailed(mesh.query->raycast(polygon, at, to, filter, &t, normal, nullptr, nullptr, 0))) return 0;
        return std::min(t, 1.0f) * std::fabs(reach);
    }

    // Somebody walking its way is on a level with it or ahead of it, touching it or nearly:
    // one that let another of its way into a doorway first stands while it goes in, and
    // those of a file that waited set off again one after another. Only one walking counts,
    // so that two waiting never keep each other waiting.
    bool Gathering::Behind(const Agent& yielder) const
    {
        const dtCrowdAgent& member = Member(yielder);
        for (const Agent* const agent : walkers)
        {
            if (agent == &yielder || Aside(*agent)) continue;
            const dtCrowdAgent& other = Member(*agent);
            const float reach = member.params.radius + other.params.radius + StopGap;
            float offset[3];
            dtVsub(offset, other.npos, member.npos);
            if (Walks(other) && SameWay(member, other) && OneLevel(member, other) &&
                dtVdist2DSqr(member.npos, other.npos) <= reach * reach && dtVdot2D(offset, member.dvel) >= 0)
                return true;
        }
        return false;
    }

    // Walking the other's way, with the other ahead of it on that way and near: guards of
    // one patrol walk to one place.
    bool Gathering::Follows(const Agent& behind, const Agent& ahead) const
    {
        const dtCrowdAgent& member = Member(behind);
        const dtCrowdAgent& other = Member(ahead);
        if (!Walks(member) || !SameWay(member, other) || !OneLevel(member, other)) return false;
        float offset[3];
        dtVsub(offset, other.npos, member.npos);
        const float reach = FaceShare * (member.params.radius + other.params.radius);
        const float distance = std::sqrt(dtVdist2DSqr(other.npos, member.npos));
        return distance <= reach && dtVdot2D(offset, member.dvel) > FileCone * distance * dtVlen(member.dvel);
    }

    // Whatever the crowd meant it to go, it got on along its way slower than held up ones
    // do since the last step, where the position of its agent was taken. One the crowd
    // slows onto its point that slowly is on it, not held up: standing a metre from
    // another on its own point, it would give way to it and be pushed off its point.
    bool Gathering::Creeps(const size_t walker, const float step) const
    {
        const Agent& agent = *walkers[walker];
        const dtCrowdAgent& member = Member(agent);
        if (!Walks(member) || onpoints[walker]) return false;
        const float moved[3] = {member.npos[0] - agent.position.x, 0, member.npos[2] - agent.position.z};
        return dtVdot2D(moved, member.dvel) / dtVlen(member.dvel) < HeldShare * agent.parameters.maxSpeed * step;
    }

    // Their points lie one way from them, within the cone: two of a file coming into a
    // doorway from either side of it go on one way.
    bool Gathering::Bound(const Agent& a, const Agent& b) const
    {
        const float* const at = Member(a).npos;
        const float* const otherat = Member(b).npos;
        const float away[3] = {a.destination.x - at[0], 0, a.destination.z - at[2]};
        const float otheraway[3] = {b.destination.x - otherat[0], 0, b.destination.z - otherat[2]};
        return dtVdot2D(away, otheraway) > FileCone * dtVlen(away) * dtVlen(otheraway);
    }

    // Two bound one way and held up side by side, each pressing into a doorway or a corridor
    // that takes one, hold each other there for good.
    bool Gathering::Jammed(const Agent& a, const Agent& b) const
    {
        if (SameDestination(a, b) || !Bound(a, b)) return false;
        const dtCrowdAgent& first = Member(a);
        const dtCrowdAgent& second = Member(b);
        const float reach = first.params.radius + second.params.radius + StopGap;
        if (!OneLevel(first, second)) return false;
        // Two held face to face a step apart in a doorway never touch: they met as well.
        const float face = FaceShare * (first.params.radius + second.params.radius);
        if (Toward(first, second.npos, face) && Toward(second, first.npos, face)) return true;
        return dtVdist2DSqr(first.npos, second.npos) <= reach * reach && !Abreast(a, b);
    }

    // Each lies ahead of the other on its way, on one level and near, and they go different
    // ways.
    bool Gathering::Meet(const Agent& a, const Agent& b) const
    {
        if (SameDestination(a, b) || Bound(a, b)) return false;
        const dtCrowdAgent& first = Member(a);
        const dtCrowdAgent& second = Member(b);
        const float reach = FaceShare * (first.params.radius + second.params.radius);
        return OneLevel(first, second) && Toward(first, second.npos, reach) && Toward(second, first.npos, reach);
    }

    // The place lies ahead of the member on its way, within the reach.
    bool Gathering::Toward(const dtCrowdAgent& member, const float* at, const float reach)
    {
        float offset[3];
        dtVsub(offset, at, member.npos);
        return dtVdot2D(offset, member.dvel) > 0 && dtVdist2DSqr(at, member.npos) <= reach * reach;
    }

    // Somebody walking elsewhere, not its way, still comes at it. Where two cannot pass
    // abreast, as far off as the crowd sees: the rest of a file coming through a corridor
    // strings out behind its head, and one giving way that walked on between them would
    // meet the next face to face in the corridor. One whose point lies short of it comes
    // no nearer than touching it.
    bool Gathering::Oncoming(const Agent& yielder) const
    {
        const dtCrowdAgent& member = Member(yielder);
        for (const Agent* const agent : walkers)
        {
            if (agent == &yielder || Aside(*agent) || SameDestination(*agent, yielder)) continue;
            const dtCrowdAgent& other = Member(*agent);
            const float touching = other.params.radius + member.params.radius;
            const float reach = std::min(yielder.backing ? other.params.collisionQueryRange : FaceShare * touching,
                                         std::sqrt(Left(*agent)) + touching);
            if (Walks(other) && !SameWay(other, member) && OneLevel(member, other) && Toward(other, member.npos, reach))
                return true;
        }
        return false;
    }

    // How far it is from the mesh's edge, as far as touching distance.
    float Gathering::Clearance(const Agent& agent) const
    {
        const dtCrowdAgent& member = Member(agent);
        const float reach = 2 * member.params.radius;
        float distance = reach, hit[3], normal[3];
        const dtStatus status = mesh.query->findDistanceToWall(
            member.corridor.getFirstPoly(), member.npos, reach, mesh.crowd->getFilter(member.params.queryFilterType),
            &distance, hit, normal);
        return dtStatusFailed(status) ? 0 : distance;
    }

    // Only those standing and those sent to where the character rests are kept off it, as
    // pairs of agents are; the character does not move for them.
    bool Gathering::PushOff(const size_t agent, const Rest& rest)
    {
        const Agent& walker = *present[agent];
        dtCrowdAgent& member = *members[agent];
        const float reach = member.params.radius + mesh.agentradius;
        if (dtVdist2DSqr(member.npos, rest.at) >= reach * reach ||
            !OneLevel(member.npos[1], member.params.height, rest.at[1], rest.height) ||
            !(walker.arrived || SentTo(walker, rest)))
            return false;
        float away[3];
        const float distance = Direction(away, rest.at, member.npos, walker.index);
        float to[3];
        dtVmad(to, member.npos, away, reach - distance);
        MoveAlongMesh(member, to);
        return true;
    }

    void Gathering::MoveAlongMesh(dtCrowdAgent& member, const float* to)
    {
        member.corridor.movePosition(to, mesh.query, mesh.crowd->getFilter(member.params.queryFilterType));
        dtVcopy(member.npos, member.corridor.getPos());
    }
}
