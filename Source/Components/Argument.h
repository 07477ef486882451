#pragma once

#include <memory>
#include <string>

namespace Veltrane
{
    class Component;

    // One argument of a flowgraph connection: the first result of a named function of
    // a component, which it holds without a reference.
    class Argument
    {
    public:
        Component* component = nullptr;
        std::string name;

        Argument() = default;
        Argument(Component* component, const std::string& name);
        virtual ~Argument() = default;
        Argument(const Argument&) = default;
        Argument& operator=(const Argument&) = default;

        // Pushes exactly one value: the function's first result, or nil. True when the
        // function was called.
        virtual bool PushResult();

    private:
        // An argument whose component died gives nil.
        std::weak_ptr<const bool> life;
    };
}
