#pragma once

#include <DetourCrowd.h>

#include <list>

#include "Math/Vec3.h"

namespace Veltrane
{
    class NavMesh;

    // One member of a navigation mesh's crowd, owned by a character controller: the
    // crowd steers it towards its destination and the controller follows its position.
    // An agent that the full crowd refused keeps index -1 and joins at its next
    // SetPosition once a slot is free.
    class Agent
    {
    public:
        // Null once the agent has left its mesh, or the mesh is gone.
        NavMesh* mesh = nullptr;
        int index = -1;
        Vec3 position = Vec3(0, 0, 0);
        std::list<Agent*>::iterator link;
        unsigned int targetpolygon = 0;
        dtCrowdAgentParams parameters;
        Vec3 destination = Vec3(0, 0, 0);
        // The height of the mesh at the destination.
        float level = 0;
        bool moving = false;
        // Stopped by the crowd short of its destination, among others sent there; it still
        // counts as moving.
        bool arrived = false;
        // Sent on past those standing to a free place beside them nearer its destination,
        // where it is to stand; for how many steps it has got no nearer to that place; and
        // whether it has stood since it was sent to its destination.
        bool aiming = false;
        Vec3 aim = Vec3(0, 0, 0);
        int stalled = 0;
        bool joined = false;
        // Held up on its way to that place a while by those standing, who now make way for it.
        bool pressing = false;
        // How long it has mostly been held up on its way, in steps, and whether it stands
        // aside, out of the crowd's step, for one coming the other way that it met face to
        // face.
        int held = 0;
        bool yielding = false;
        // Giving way where two cannot pass abreast: its file gives way with it.
        bool backing = false;
        // Waiting, out of their way, until those sent beyond its point have passed it.
        bool ordered = false;

        Agent(NavMesh* mesh, const Vec3& position);
        virtual ~Agent();

        virtual void Stop();
        virtual void SetPosition(const float x, const float y, const float z);
        virtual bool SetDestination(const float x, const float y, const float z);

        // The mesh going away before its agent: the agent forgets it and its slot.
        void Detach();
        // Brings the crowd member back along the mesh to within reach of the place across
        // the floor, on its way still: its walker was held back by what the mesh does not
        // know, and the crowd must steer from where the walker is.
        void KeepWithin(const Vec3& place, const float reach);
        // For the coming crowd step of the time given: a top speed it can still stop from on
        // its target.
        void Brake(const float step);
        // How far it is along the corners the crowd steers it by, and whether the last of
        // them is the end of its way.
        float CornersLeft(bool& end) const;

    private:
        void Join(const float* place);
        void JoinAgainIfLost();
    };
}
