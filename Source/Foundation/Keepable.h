#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/Object.h"

namespace Veltrane
{
    // An object that the engine's frames keep alive while they call scripts and use it
    // afterwards: a walk its world, a render pass its camera, its target and what it
    // queued, a component call its entity and components, a window's event pump the
    // window. A script may still release such an object there. It then ends as it would
    // at once: it retires (an entity's components hear "Delete", the object stops being
    // current) and its Lua userdata is emptied, so no script reaches it again and none is
    // called for it. Only its memory stays until the last keep ends, when it is deleted.
    // Keeps are no references of anyone's: counts and releases read as without them.
    class Keepable : public Object
    {
    public:
        // One frame's keep of one object, for the length of the frame. An object already
        // being destroyed is not kept.
        class Keep
        {
        public:
            explicit Keep(Keepable* object);
            Keep(Keep&& other) noexcept;
            ~Keep();
            Keep(const Keep&) = delete;
            Keep& operator=(const Keep&) = delete;
            Keep& operator=(Keep&&) = delete;

            // The kept object retired: scripts are done with it, and so is the frame's
            // script work.
            bool Released() const { return object && object->retired != 0; }

        private:
            Keepable* object;
        };

        // Keeps each object added until the list is cleared or destroyed; a few fit
        // without an allocation. A frame that calls scripts only now and then notes its
        // objects instead, and keeps what it noted just before each call into scripts:
        // one that calls none pays nothing for them.
        class KeepList
        {
        public:
            KeepList() = default;
            ~KeepList() { Clear(); }
            KeepList(const KeepList&) = delete;
            KeepList& operator=(const KeepList&) = delete;

            void Add(Keepable* object)
            {
                Note(object);
                KeepNoted();
            }
            void Note(Keepable* object)
            {
                if (count < Inline)
                    first[count] = object;
                else
                    rest.push_back(object);
                ++count;
            }
            void KeepNoted();
            // Ends the keeps, and forgets what was only noted.
            void Clear();
            std::size_t Size() const { return count; }
            Keepable* operator[](const std::size_t index) const
            {
                return index < Inline ? first[index] : rest[index - Inline];
            }

        private:
            static constexpr std::size_t Inline = 4;
            Keepable* first[Inline] = {};
            std::vector<Keepable*> rest;
            std::size_t count = 0;
            // The objects before this index are kept.
            std::size_t kept = 0;
        };

        Keepable() : keeps(0), retiring(0), retired(0) {}
        Keepable(const Keepable&) = delete;
        Keepable& operator=(const Keepable&) = delete;

        // The counts leave keeps out. The release of the last reference retires the
        // object and deletes it, or leaves it to the keeps; once it retired, a release
        // of anyone's changes nothing but a reference taken since.
        int Release() override;
        int AddRef() override;
        int GetRefCount() override;
        bool Released() const final { return retired != 0; }

        // Retires the object now and deletes it, whatever its count, or leaves it to the
        // keeps.
        void Discard();

    protected:
        // What scripts see of the object's end, while it is still whole: the kinds fill
        // it in (an entity calls "Delete" of its components here). Runs once, before any
        // destruction; the destructors then undo whatever it changed.
        virtual void Retire() {}

    private:
        // In the padding after the object header, so that no kind grows by them.
        uint32_t keeps : 30;
        uint32_t retiring : 1;
        uint32_t retired : 1;

        // Runs Retire and lets go of everything but the keeps; true when the object
        // may be deleted now.
        bool Retiring();
        // What Keep and KeepList do to the object.
        void AddKeep()
        {
            ++refcount;
            ++keeps;
        }
        void EndKeep()
        {
            --keeps;
            if (--refcount == 0) delete this;
        }
    };
}
