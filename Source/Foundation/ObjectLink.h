#pragma once

namespace Veltrane
{
    class Object;

    // A pointer to an object that it neither owns nor references, and that reads null
    // once the object is destroyed: a record that names an object (an event's source)
    // may outlive it, whoever deletes it, and must never hand out freed memory.
    class ObjectLink
    {
    public:
        ObjectLink(Object* target = nullptr);
        ObjectLink(const ObjectLink& other);
        ObjectLink& operator=(const ObjectLink& other);
        ObjectLink& operator=(Object* target);
        ~ObjectLink();

        operator Object*() const { return target; }

    private:
        Object* target = nullptr;

        void Set(Object* object);
        static void Destroyed(Object* object);
    };
}
