#!/usr/bin/env python3
"""The layering check against small source trees laid out under the real table of
Source/README.md: allowed trees pass silently, each forbidden edge is named exactly."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layers.py")
TABLE = os.path.join(ROOT, "Source", "README.md")
RULE = "which the table in Source/README.md does not allow"

# Every tree holds these headers, so that each case's include names a real file.
HEADERS = ["Foundation/Object.h", "Math/Vec3.h", "Network/NetworkDriver.h", "Network/ENet/ENetPeer.h",
           "Script/Interpreter.h", "App/Window.h", "Platform/SDL/SDLWindow.h", "Graphics/Context.h",
           "Entities/Entity.h", "World/World.h", "Lua/GluePrelude.h", "Unlisted/Thing.h"]

ALLOWED = {
    "Math/Vec3.cpp": '#include "Math/Vec3.h"\n#include "Foundation/Object.h"\n',
    "Script/Interpreter.cpp": '#include "Interpreter.h"\n#include "lua.h"\n#include "Network/NetworkDriver.h"\n',
    "Network/ENet/ENetPeer.cpp": '#include "Network/NetworkDriver.h"\n#include "Foundation/Object.h"\n',
    "Platform/SDL/SDLWindow.cpp": '#include "App/Window.h"\n#include "Script/Interpreter.h"\n',
    "Graphics/OpenGL2/OpenGL2Camera.h": '#include "Graphics/Context.h"\n#include "Entities/Entity.h"\n',
    "Entities/Entity.cpp": '#include "World/World.h"\n',
    "World/World.cpp": '#include "Entities/Entity.h"\n',
    "Lua/Window.pkg": '$#include "App/Window.h"\n',
}

CASES = [
    ("a lower layer including a higher one", {"Foundation/Object.cpp": '#include "Math/Vec3.h"\n'},
     ["Source/Foundation/Object.cpp:1: Foundation includes Math, " + RULE]),
    ("a subsystem including its back end", {"Network/NetworkDriver.cpp": '\n  #  include "Network/ENet/ENetPeer.h"\n'},
     ["Source/Network/NetworkDriver.cpp:2: Network includes Network/ENet, " + RULE]),
    ("a back end including a layer above its subsystem", {"Network/ENet/ENetHost.cpp": '#include "App/Window.h"\n'},
     ["Source/Network/ENet/ENetHost.cpp:1: Network/ENet includes App, " + RULE]),
    ("a package file including a back end", {"Lua/Window.pkg": '$#include "Platform/SDL/SDLWindow.h"\n'},
     ["Source/Lua/Window.pkg:1: Lua includes Platform/SDL, " + RULE]),
    ("a folder the table does not name", {"Math/Vec3.cpp": '#include "Unlisted/Thing.h"\n'},
     ["Source/Math/Vec3.cpp:1: Unlisted is not in the table of Source/README.md"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        shutil.copy(TABLE, os.path.join(root, "README.md"))
        for path in HEADERS:
            files = {path: "", **files}
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(text)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()


def main():
    failures = []
    status, output = run(ALLOWED)
    if (status, output) != (0, []):
        failures.append(f"allowed tree: status {status}, output {output}")
    for name, files, expected in CASES:
        status, output = run({**ALLOWED, **files})
        wanted = expected + [f"check-layers: {len(expected)} include(s) against the layering"]
        if (status, output) != (1, wanted):
            failures.append(f"{name}: status {status}, output {output}")
    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
