#pragma once

#include <map>
#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Component;

    // A script class: a Lua file whose top-level code fills the table `Script`, kept as
    // the global named after the file. It lives as long as it has instances.
    class ComponentBase : public Asset
    {
    public:
        std::string classname;
        // Property name to its declared type, lower-cased.
        std::map<std::string, std::string> properties;

        ~ComponentBase() override;

        std::string GetClassName() override;
        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;
        virtual Component* Instance();

    private:
        bool HoldsGlobal() const;
        // The instance's table in "componenttable", holding the class's fields.
        void MakeInstanceTable(Component* component);

        // The interpreter state in which the class global was made, 0 for none: a class
        // that never made one, or whose state is gone, has nothing to clean up.
        int globalstate = 0;
        // Its file or a script that the load runs is running.
        bool loading = false;
    };
}
