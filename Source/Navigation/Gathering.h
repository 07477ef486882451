#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct dtCrowdAgent;
class dtQueryFilter;

namespace Veltrane
{
    class Agent;
    class NavMesh;

    // Walkers sent to one place stand around it. The crowd steers each agent to its own
    // target and only softens overlaps, so a throng sent to one point would press into a
    // knot for ever, some of it standing inside each other. Here the agent nearest the
    // point walks on to it, one sent to the same place that touches an agent already
    // there or standing goes on to a free place beside them well nearer the point while
    // there is one, and stops where it is once there is none, and those standing are kept
    // apart. A character that is not led by its agent (it rests, or walks by input) stands
    // where it is for them: the crowd forgets a resting one, so walkers sent to its place
    // would walk into it and shove it for ever.
    class Gathering
    {
    public:
        explicit Gathering(NavMesh& mesh);

        // Before each crowd step: the crowd no longer steers those standing near one
        // walking elsewhere, so that it is not held up by them for ever; it pushes them
        // aside instead.
        void Hide();
        // Before each crowd step of the time given: each brakes in time to stop on its
        // target, and walks onto its point over the last of its way where nobody else is
        // sent or it is the first to come, its avoidance of those beside the point off.
        void Arrive(const float step);
        // After each crowd step of the time given.
        void Update(const float step);

    private:
        // A character not led by its agent: where its feet are, and how tall it is.
        struct Rest
        {
            float at[3];
            float height;
        };

        // A free place beside one standing, where one more sent to its place could stand.
        struct Room
        {
            float at[3];
            // The walker it lies beside, and whether nothing of the mesh lies between them:
            // unknown until asked, then open with the room's polygon or shut.
            size_t beside;
            char reach;
            unsigned int polygon;
            bool taken;
        };

        NavMesh& mesh;
        // The crowd's members, indexed as its agents are; found again at each entry.
        dtCrowdAgent* slots = nullptr;
        void FindSlots();
        dtCrowdAgent& Member(const Agent& agent) const;
        bool Active(const Agent& agent) const;
        // Every agent the crowd steers with its crowd member, and those of the agents that
        // are moving, the nearest to its destination first. Kept from step to step, so that
        // a step allocates nothing once they have grown.
        std::vector<Agent*> present;
        std::vector<dtCrowdAgent*> members;
        std::vector<Agent*> walkers;
        std::vector<std::pair<float, Agent*>> ranked;
        // Per walker: where it stands across the floor, the way to its destination as the
        // crow flies (none on it), and the box of its way over the corners the crowd steers it
        // by and on to its target. Nearly all pairs of walkers lie far apart, or go different
        // ways, and these tell so without reaching into two crowd members each.
        struct Track
        {
            float x, z, ux, uz, minx, minz, maxx, maxz;
        };
        std::vector<Track> tracks;
        // Per walker, whether it stands on its point as the crowd's step left it, and how many
        // do: nobody moves from there until the ways are cleared.
        std::vector<char> onpoints;
        size_t onpoint = 0;
        // Per crowd index, the walker of that agent (-1 for none); and the walkers out of the
        // crowd's step, which it finds near nobody.
        std::vector<int> walkerof;
        std::vector<size_t> asides;
        // The present agents by their crowd index, null for the others.
        std::vector<const Agent*> indexed;
        // Per walker: walking on, on its point or standing; and how many are not walking on.
        std::vector<char> places;
        size_t placed = 0;
        std::vector<Rest> rests;
        // The agents of the resting characters, in address order: the rest stands for them.
        std::vector<const Agent*> restagents;
        // The members taken out of the crowd's step.
        std::vector<dtCrowdAgent*> hidden;
        // Where those standing, those on their point and resting characters are; the rooms
        // beside them, found only once a walker looks for one; per walker, the room it is
        // sent on to, or -1; and the rooms in reach of the one that looks, with their ranks.
        std::vector<const float*> occupied;
        std::vector<Room> rooms;
        bool roomsfound = false;
        std::vector<int> sent;
        std::vector<std::pair<float, size_t>> choice;
        // Per present agent while they are kept apart: where it stands across the floor,
        // and its radius. Nearly all pairs are far apart, and these tell so without
        // reaching into two crowd members each, which lie far apart in memory.
        struct Footprint
        {
            float x, z, radius;
        };
        std::vector<Footprint> footprints;
        // Per pass of the push-out: the footprints' x with their agents in the order of x, each
        // agent's place in that order, and the agents near the one pushed out.
        std::vector<std::pair<float, size_t>> byx;
        std::vector<size_t> rank, nearby;
        // Per walker, whether it waits for those coming at its file; and those found to,
        // in the order found.
        std::vector<char> waiting;
        std::vector<size_t> queue;
        // Those coming at the walker that keeps to its side, with how far it lacks of passing
        // to their right.
        std::vector<std::pair<float, const Agent*>> meeting;

        bool Shown(const Agent& standing) const;
        float WayLeft(const Agent& agent, const float reach) const;
        // Of those sent to the agent's place: nobody else, others farther from it than the
        // agent, or others nearer.
        enum Company
        {
            Alone,
            First,
            Others
        };
        Company Among(const Agent& agent) const;
        void FindRests();
        void FindAgents();
        Track TrackOf(const Agent& agent) const;
        void Place();
        // The square of the agent's distance across the floor to its destination.
        float Left(const Agent& agent) const;
        bool OnItsPoint(const Agent& agent) const;
        // Standing, or held up by those in front of it.
        bool HeldUp(const Agent& agent) const;
        bool HeldNearItsPoint(const Agent& agent) const;
        bool NearItsPoint(const Agent& agent) const;
        bool Within(const Agent& agent, const float reach) const;
        bool OnItsLevel(const Agent& agent) const;
        // Whether the walker touches one sent to the same place whose place is at least
        // the given, or a character resting there.
        bool Touches(const size_t walker, const char least) const;
        void SendOn();
        // Met those standing, or on its way to a room.
        bool Seeks(const size_t walker) const;
        bool Settles(const size_t walker) const;
        bool Stalled(const size_t walker);
        bool AtItsRoom(const size_t walker) const;
        void FindRooms();
        bool Placed(const size_t walker) const;
        void AddRooms(const size_t beside);
        bool Free(const float* at, const float height) const;
        // Nobody standing within the share of touching distance of the way between.
        bool Clear(const float* from, const float* to, const float share) const;
        bool OpenOutward(const float* at) const;
        bool Reaches(const dtCrowdAgent& member, const float* to, unsigned int* polygon) const;
        bool Open(Room& room) const;
        int RoomFor(const size_t walker, const bool settles);
        int Aimed(const size_t walker, const bool settles);
        bool Fits(const size_t walker, Room& room, const bool settles) const;
        float Way(const Agent& agent, const Room& room) const;
        void Take(const float* at);
        void Apply();
        void Stand(Agent& agent);
        void SendTo(Agent& agent, const Room& room, const bool stood);
        void Separate();
        // The footprint of the present agent as its crowd member now stands.
        void Mark(const size_t agent);
        // Whether two present agents are too far apart to touch, as their footprints say.
        bool Apart(const size_t first, const size_t second) const;
        // Whether the two present agents had to be pushed apart.
        bool PushApart(const size_t first, const size_t second);
        // Of two walking to one place, the one behind stops pressing on the one ahead; away
        // points from the second to the first.
        void Yield(const size_t first, const size_t second, const float* away);
        // A standing agent steps out of the way of one walking past, as far as the mesh
        // lets it, or back before it where it backs; the walker keeps to the other side
        // where it keeps, and takes the rest. False for a walker without speed, which has
        // no way to make.
        bool MakeWay(dtCrowdAgent& standing, dtCrowdAgent& walker, const bool backs, const bool keeps);
        static float Across(const dtCrowdAgent& standing, const dtCrowdAgent& walker, const float* way, float* side);
        void GiveWay(const float step);
        // Those standing on their own points in the way of one held up, or on its way and near,
        // step aside for it.
        void MakeRoom(const Agent& walker, const bool held);
        // It gives way: out of the crowd's step, and stopped.
        void StandAside(Agent& yielder);
        void KeepFiles();
        // Those of one way sent beyond a point go by it before the one sent to it.
        void KeepOrder();
        bool Waits(const size_t walker);
        static float Along(const dtCrowdAgent& member, const float* at, float& across, float& length);
        void ClearWays(const float step);
        void KeepTurns();
        bool Narrow(const size_t walker);
        // Per walker this step: whether the mesh across its way is narrow (-1: not yet
        // found), and whether it waits its turn to go into a narrow stretch.
        std::vector<char> narrow, turns;
        // Those that may come at a walker about to go into a narrow stretch: which walkers,
        // where they stand, their ways and the headings of those; and the order of the
        // headings, with the headings in that order; and those of them heading more than a
        // right angle off the walker's way.
        struct Comers
        {
            std::vector<size_t> walker;
            std::vector<float> x, z, dx, dz, heading;
            std::vector<size_t> order;
            std::vector<float> sorted;

            void clear()
            {
                walker.clear();
                x.clear();
                z.clear();
                dx.clear();
                dz.clear();
                heading.clear();
            }
        };
        Comers comers;
        std::vector<size_t> facing;
        static bool OnWay(const dtCrowdAgent& member, const dtCrowdAgent& other);
        static float Ahead(const dtCrowdAgent& member, const float* at, const float reach, float* nearest, float* way);
        bool Follows(const Agent& behind, const Agent& ahead) const;
        bool Abreast(const Agent& yielder, const Agent& walker) const;
        // Walkers meeting others coming the other way in a corridor keep to their right.
        void KeepSides(const float step);
        // Whether the mesh, reaching so far to either side across a way, is a corridor that
        // two pass abreast in.
        static bool Hemmed(const float rightward, const float leftward, const float reach, const float touching);
        bool HemmedBetween(const dtCrowdAgent& member, const dtCrowdAgent& other, const float* right,
                           const float reach) const;
        float Width(const unsigned int polygon, const float* at, const float reach, const dtQueryFilter* filter) const;
        // The reach's sign gives the way along the direction.
        float Span(const unsigned int polygon, const float* at, const float* direction, const float reach,
                   const dtQueryFilter* filter) const;
        bool Creeps(const size_t walker, const float step) const;
        bool Bound(const Agent& a, const Agent& b) const;
        bool Jammed(const Agent& a, const Agent& b) const;
        bool Meet(const Agent& a, const Agent& b) const;
        // Another walking its way is beside it or just ahead.
        bool Behind(const Agent& yielder) const;
        static bool Toward(const dtCrowdAgent& member, const float* at, const float reach);
        bool Oncoming(const Agent& yielder) const;
        float Clearance(const Agent& agent) const;
        // Sent to where the character rests, as two agents are sent to one place.
        bool SentTo(const Agent& agent, const Rest& rest) const;
        // Whether the agent had to be pushed off the resting character.
        bool PushOff(const size_t agent, const Rest& rest);
        void MoveAlongMesh(dtCrowdAgent& member, const float* to);
    };
}
