#include "App.h"

#include "App/Key.h"
#include "App/Window.h"
#include "Assets/Asset.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"
#include "Script/MethodCall.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    namespace
    {
        const char* const GameScript = "Scripts/App.lua";

        // Holding R reloads every loaded texture each frame, so artists see their
        // changes without restarting the game.
        void ReloadTexturesWhileRHeld()
        {
            Window* const window = Window::GetCurrent();
            if (!window || !window->KeyDown(Key::R)) return;
            for (Asset* const asset : Asset::List)
            {
                if (asset->GetClassName() == "Texture") asset->Reload(0);
            }
        }
    }

    bool App::Start()
    {
        const StackGuard guard;
        // The script defines its Start and Loop as fields of this table.
        Interpreter::NewTable();
        Interpreter::SetGlobal("App");
        if (!Interpreter::ExecuteFile(GameScript))
        {
            System::Print("Error: Failed to execute script \"" + std::string(GameScript) + "\".");
            return false;
        }

        // Start is optional, and so is the table itself: the frame reports a missing one.
        Interpreter::GetGlobal("App");
        switch (MethodCall::Invoke("Start", 1))
        {
        case MethodCall::Result::NoTable:
        case MethodCall::Result::NoFunction: return true;
        case MethodCall::Result::Failed: return false;
        case MethodCall::Result::Returned: break;
        }
        return Interpreter::IsBool() && Interpreter::ToBool();
    }

    bool App::Loop()
    {
        ReloadTexturesWhileRHeld();

        const StackGuard guard;
        Interpreter::GetGlobal("App");
        switch (MethodCall::Invoke("Loop", 1))
        {
        case MethodCall::Result::NoTable: System::Print("Error: App table not found."); return false;
        case MethodCall::Result::NoFunction: System::Print("Error: App:Loop() function not found."); return false;
        case MethodCall::Result::Failed:
            System::Print("Error: Script function App:Loop() was not successfully invoked.");
            return false;
        case MethodCall::Result::Returned: break;
        }
        return Interpreter::IsBool() && Interpreter::ToBool();
    }
}
