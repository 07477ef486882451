#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Keepable.h"

namespace Veltrane
{
    class ComponentBase;
    class Connection;
    class Vec3;

    // One instance of a script class. Its state is a Lua table of its own, kept in the
    // global table "componenttable" under the component's userdata; the engine calls the
    // instance's functions by name with that table as self. A call keeps the component
    // until it returns, so a script that releases it there does not pull it from under
    // the call.
    class Component : public Keepable
    {
    public:
        ComponentBase* base = nullptr;
        std::vector<Connection*> outputs;
        std::vector<Connection*> inputs;

        // Holds one reference to the class; made by ComponentBase::Instance.
        explicit Component(ComponentBase* base);
        ~Component() override;
        Component(const Component&) = delete;
        Component& operator=(const Component&) = delete;

        // A new instance of the script class at the path, loading the class when it is
        // not cached; null when the class does not load.
        static Component* Load(const std::string& path, const int flags = 0);

        std::string GetClassName() override;

        virtual bool ContainsFunction(const std::string& name);
        virtual bool CallFunction(const std::string& name, Object* extra);
        // The call with the value at the absolute stack slot as its one argument: an
        // entity pushes its extra object once for all its components, so that one that
        // releases the object leaves the next its emptied userdata, not a freed object.
        bool CallFunctionWith(const std::string& name, const int slot);
        virtual bool CallFunction(const int hookid, Object* extra);
        virtual bool CallFunction(const std::string& name, const int a, const int b);
        // The collision call; the entity stands above components, so it comes as an
        // Object.
        virtual bool CallFunction(const std::string& name, Object* entity, const Vec3& position, const Vec3& normal,
                                  const float speed);
        virtual void SetObject(const std::string& name, Object* object, const bool owned);
        // Stores a copy that Lua owns; the caller keeps its own object.
        virtual void SetObject(const std::string& name, const Object& value);
        virtual void SetString(const std::string& name, const std::string& value);
        virtual void SetFloat(const std::string& name, const float value);
        virtual void SetInt(const std::string& name, const int value);
        virtual void SetBool(const std::string& name, const bool value);
        // Gives the instance the values that the source instance holds under the names its
        // class declares as properties: a vector of its own for a vector, the object that
        // `renamed` maps an object to in its place. A source that is this instance keeps
        // its values and has only its objects renamed. Runs nothing of a script's.
        void CopyProperties(Component* source, const std::map<Object*, Object*>& renamed);
        virtual Connection* AddOutput(const std::string& output, Component* target, const std::string& function);
        virtual void CallOutputs(const std::string& output);

        // Its entity retired: no function of the component is called any more, whoever
        // calls (the entity, a flowgraph connection or argument), though the component
        // lives until the entity lets it go.
        void Leave();

        // An entity's call of its components, which it sets on each component for the
        // length of that component's call: once a script ran while the function was
        // looked up or its arguments pushed, the call is made only while `halted` says
        // no (the entity's world was not released meanwhile), as the entity makes no
        // further call then either.
        struct Frame
        {
            bool (*halted)(const void* context);
            const void* context;
        };
        class Framed
        {
        public:
            Framed(Component* component, const Frame* frame) : component(component), outer(component->frame)
            {
                component->frame = frame;
            }
            ~Framed() { component->frame = outer; }
            Framed(const Framed&) = delete;
            Framed& operator=(const Framed&) = delete;

        private:
            Component* const component;
            const Frame* const outer;
        };

        // Pushes "componenttable" and this component's instance table; false when either
        // is missing (a replaced table, a new interpreter state). The caller restores
        // the stack height.
        bool PushInstance();
        // Expires when the component dies: flowgraph arguments hold it without a
        // reference.
        std::weak_ptr<const bool> Life() const;

    protected:
        // The instance table goes with the component's userdata, which is its key.
        void Retire() override;

    private:
        // A flowgraph connection calls its target's function as the engine does, and an
        // argument its component's.
        friend class Connection;
        friend class Argument;

        std::shared_ptr<const bool> life = std::make_shared<const bool>(true);
        bool left = false;
        const Frame* frame = nullptr;

        // A script may be called for the component: neither it nor its entity retired,
        // and the frame that calls it goes on.
        bool Stands() const { return !Released() && !left && !(frame && frame->halted(frame->context)); }

        // Calls the instance's function with self and what `arguments` pushes (it
        // returns how many), under the script error handler; true when it exists, and
        // `ran`, when given, tells whether the call went through without a Lua error.
        // The arguments are pushed after the function was found; `watched`, when given,
        // is the slot of the object they push, which the call sets to null when a
        // script that the look-up ran ended the object. A script run by the look-up or
        // the arguments may have ended the call: it is then not made, and false.
        template <typename Arguments>
        bool Call(const std::string& name, const Arguments& arguments, bool* ran = nullptr, Object** watched = nullptr)
        {
            return Call(name, [](const void* it) { return (*static_cast<const Arguments*>(it))(); }, &arguments, ran,
                watched);
        }
        bool Call(const std::string& name, int (*arguments)(const void*), const void* context, bool* ran,
            Object** watched = nullptr);
        // Pushes the script error handler, read raw so that no metamethod of the globals
        // runs, and gives its stack slot.
        static int PushHandler();
        // Pushes the instance's function of the name and the instance table as self,
        // without running anything of a script's but an __index of the instance's; false
        // when there is no such function (the stack is then the caller's to restore).
        // `instance`, when given, tells whether there was an instance table to look in;
        // `watched` is Call's.
        bool PushMethod(const std::string& name, const int handler, bool* instance = nullptr, Object** watched = nullptr);
        // Sets the instance field to what `value` pushes.
        template <typename Value> void Set(const std::string& name, const Value& value)
        {
            Set(name, [](const void* it) { (*static_cast<const Value*>(it))(); }, &value);
        }
        void Set(const std::string& name, void (*value)(const void*), const void* context);
        // Takes this component's entry out of "componenttable".
        void ForgetInstance();
    };
}
