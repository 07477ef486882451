#include "Math/AABB.h"
#include "Math/Mat3.h"
#include "Math/Mat4.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Script/BoundObjects.h"
#include "Script/Interpreter.h"

// The pushes of math values: each hands Lua a copy of its own, which Lua's collector
// deletes, so a script never holds on to the engine's value.

namespace Veltrane
{
    namespace
    {
        template <class T>
        void PushCopy(const T& value)
        {
            // Room first: a push that raised then would leave the copy to no one.
            BoundObjects::MakeRoom(Interpreter::L);
            Object* const copy = new T(value);
            copy->Push(true);
        }
    }

    void Interpreter::PushVec2(const Vec2& value) { PushCopy(value); }
    void Interpreter::PushVec3(const Vec3& value) { PushCopy(value); }
    void Interpreter::PushVec4(const Vec4& value) { PushCopy(value); }
    void Interpreter::PushMat3(const Mat3& value) { PushCopy(value); }
    void Interpreter::PushMat4(const Mat4& value) { PushCopy(value); }
    void Interpreter::PushAABB(const AABB& box) { PushCopy(box); }
}
