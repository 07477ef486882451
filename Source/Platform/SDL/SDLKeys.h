#pragma once

namespace Veltrane
{
    // Translates an SDL scancode (the key's position, independent of the keyboard
    // layout) into the engine's key numbering; -1 for keys the engine does not name.
    // Modifier keys are not translated: they reach the window as modifier flags.
    int TranslateScancode(int scancode);
}
