#include "Physics/CharacterController.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Entities/Entity.h"
#include "Math/Math.h"
#include "Navigation/Agent.h"
#include "Navigation/NavMesh.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    CharacterController* CharacterController::Create(Entity* entity, const float radius, const float height,
                                                     const float stepheight, const float maxslope,
                                                     const float crouchheight)
    {
        PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
        if (!driver) return nullptr;
        CharacterController* const controller =
            driver->CreateCharacterController(entity, radius, height, stepheight, maxslope, crouchheight);
        if (!controller) return nullptr;
        controller->entity = entity;
        entity->UpdateOctreeNode(false);
        entity->SetCollisionType(Collision::Character);
        // The entity's yaw: the third row is (sin, 0, cos) of it.
        const Mat4& m = entity->mat;
        controller->heading = Math::ATan2(m.k.x, m.k.z);
        controller->rotation = controller->prevrotation = Quat(Vec3(0, controller->heading, 0));
        const Vec3 feet = m.GetTranslation();
        controller->SetPosition(feet.x, feet.y, feet.z);
        return controller;
    }

    CharacterController::~CharacterController()
    {
        Stop();
        if (standingshape) standingshape->Release();
        if (crouchingshape) crouchingshape->Release();
        standingshape = crouchingshape = nullptr;
        CharacterController::LeaveWorld();
        DeleteAgent();
        entity = nullptr;
    }

    void CharacterController::JoinWorld()
    {
        world = entity ? entity->world : nullptr;
        if (world) worldlink = world->charactercontrollers.insert(world->charactercontrollers.begin(), this);
    }

    // The navigation mesh goes with the world: the agent goes first.
    void CharacterController::LeaveWorld()
    {
        if (world) world->charactercontrollers.erase(worldlink);
        world = nullptr;
        DeleteAgent();
    }

    void CharacterController::MakeAgent()
    {
        if (!agent && world && world->navmesh) agent = new Agent(world->navmesh, entity->GetPosition(true));
    }

    void CharacterController::DeleteAgent()
    {
        delete agent;
        agent = nullptr;
    }

    std::string CharacterController::GetClassName() { return "CharacterController"; }

    // The crowd forgets a resting character.
    void CharacterController::Sleep()
    {
        sleeping = true;
        DeleteAgent();
    }

    void CharacterController::Wake()
    {
        sleeping = false;
        MakeAgent();
    }

    void CharacterController::SetRotation(const float pitch, const float yaw, const float roll, const bool global)
    {
        heading = yaw;
        const bool locked = entity->matrixlocked;
        entity->LockMatrix();
        entity->SetRotation(pitch, yaw, roll, global);
        entity->matrixlocked = locked;
        if (!locked) entity->UpdateKids();
    }

    void CharacterController::InterpolatePhysics(const float) {}

    void CharacterController::SetInput(const float angle, const float move, const float strafe, const float jump,
                                       const bool crouch, const float acceleration)
    {
        const float turned = angle + entity->charactercontrollerangle;
        const bool moving = std::abs(move) > 0.01f || std::abs(strafe) > 0.01f || std::abs(jump) > 0.01f;
        // Another cylinder is no small change: a step must see whether there is room for it.
        // One held crouched by a ceiling and let up again is asked for nothing new.
        if (sleeping && (moving || std::abs(heading - turned) > 0.05f || crouch != crouchinput)) Wake();
        maxacceleration = acceleration;
        heading = turned;
        jumpheld = jump > 0 && input.y > 0;
        if (jump > 0) jumpgiven = jump;
        input = Vec3(strafe, jump, move);
        crouchinput = crouch;
        // Standing up waits for a step to find room.
        crouched = crouch || steppedcrouched;
    }

    bool CharacterController::GetCrouched() { return crouched; }

    bool CharacterController::GetAirborne() { return airborne; }

    float CharacterController::NextJump() const
    {
        if (jumpgiven > 0) return jumpgiven;
        return jumpheld && input.y > 0 ? input.y : 0.0f;
    }

    float CharacterController::TakeJump()
    {
        const float jump = NextJump();
        jumpgiven = 0;
        return jump;
    }

    void CharacterController::Update()
    {
        if (!navigating && !followtarget) return;
        const Vec3 p = entity->GetPosition(true);
        // The agent is pulled back to the character.
        if (agent && agent->position.DistanceToPoint(p) > 1) agent->SetPosition(p.x, p.y, p.z);
        if (!followtarget || --repathsteps > 0) return;
        repathsteps = RepathSteps();
        const Vec3 q = followtarget->GetPosition(true);
        if (!agent || q.DistanceToPoint(destination) <= 1) return;
        navigating = agent->SetDestination(q.x, q.y, q.z);
        destination = q;
    }

    void CharacterController::SetMatrix(const Mat4& m)
    {
        entity->SetMatrix(m, true);
        if (agent) agent->SetPosition(m.t.x, m.t.y, m.t.z);
    }

    bool CharacterController::GoToPoint(const float x, const float y, const float z, const float maxspeed,
                                        const float acceleration)
    {
        Wake();
        // Without a navigation mesh there is no agent to take a destination.
        if (!agent) return false;
        agent->parameters.maxSpeed = maxspeed;
        agent->parameters.maxAcceleration = acceleration;
        agent->parameters.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // A refused agent has no crowd slot to update.
        if (agent->index >= 0) world->navmesh->crowd->updateAgentParameters(agent->index, &agent->parameters);
        navigating = agent->SetDestination(x, y, z);
        destination = Vec3(x, y, z);
        Unfollow();
        if (!navigating) Sleep();
        return navigating;
    }

    bool CharacterController::Follow(Entity* target, const float maxspeed, const float acceleration)
    {
        if (!target)
        {
            Stop();
            return false;
        }
        if (target == followtarget) return false;
        // The old target is left, and forgotten, before the new one is tried.
        Unfollow();
        const Vec3 p = target->GetPosition(true);
        maxacceleration = acceleration;
        if (!GoToPoint(p.x, p.y, p.z, maxspeed, acceleration)) return false;
        followtarget = target;
        followerlink = target->followers.insert(target->followers.end(), this);
        // Followers sent at once spread their looks over the steps, each drawing from where it
        // was sent from.
        const auto bits = [](const float f) {
            std::uint32_t u = 0;
            std::memcpy(&u, &f, sizeof(u));
            return u;
        };
        const Vec3 from = entity->GetPosition(true);
        repathdraw = (bits(from.x) * 73856093u ^ bits(from.y) * 19349663u ^ bits(from.z) * 83492791u) | 1u;
        repathsteps = RepathSteps();
        return true;
    }

    // A follower looks where its target is about once a second of the game's own time, every
    // 45 to 75 physics steps, whatever the rate of the clock, where it looked by the clock of
    // the application: under Time:Step(6000) once in 100 s of the game, standing still
    // meanwhile, and a game's start, which counts the frames spent waiting for the navigation
    // mesh, shifted its looks. Its own draw, not the engine's random sequence, which particles
    // drawn while the game waits draw from too, so that a game plays twice alike.
    int CharacterController::RepathSteps()
    {
        repathdraw ^= repathdraw << 13;
        repathdraw ^= repathdraw >> 17;
        repathdraw ^= repathdraw << 5;
        return 45 + static_cast<int>(repathdraw % 31);
    }

    void CharacterController::Stop()
    {
        Unfollow();
        navigating = false;
        if (agent) agent->Stop();
    }

    void CharacterController::Unfollow()
    {
        if (followtarget) followtarget->followers.erase(followerlink);
        followtarget = nullptr;
    }

    void CharacterController::SetRadius(const float r) { radius = r; }

    float CharacterController::GetRadius() { return radius; }

    void CharacterController::SetHeight(const float h) { height = h; }

    float CharacterController::GetHeight() { return crouched ? crouchheight : height; }

    void CharacterController::SetCrouchHeight(const float h) { crouchheight = h; }

    float CharacterController::GetCrouchHeight() { return crouchheight; }

    void CharacterController::SetStepHeight(const float h) { stepheight = h; }

    float CharacterController::GetStepHeight() { return stepheight; }

    void CharacterController::SetMaxSlope(const float slope) { maxslope = slope; }

    float CharacterController::GetMaxSlope() { return maxslope; }

    void CharacterController::SetPosition(const float x, const float y, const float z)
    {
        // Whatever it rested on, it may have nothing under it now.
        if (sleeping) Wake();
        placed = true;
        matrix.t = Vec4(x, y, z, 1);
        prevmatrix.t = matrix.t;
        if (!agent) return;
        const Vec3 feet = entity->mat.GetTranslation();
        agent->SetPosition(feet.x, feet.y, feet.z);
    }
}
