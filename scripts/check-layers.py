#!/usr/bin/env python3
"""Checks that every #include "..." line under Source/ follows the allowed folder-to-folder
dependencies kept in Source/README.md, and names each edge that does not.

Usage: check-layers.py [SOURCE_FOLDER]   (default: the Source folder beside this script's)

The README holds two tables. "Layers" lists the subsystem folders bottom to top, each row
with its number: a folder may include its own row and every row below it. "Back ends"
lists each back-end folder with the subsystem it belongs to and any higher layers it
also stands on: a back end may include itself, its subsystem, the rows up to its
subsystem's and the folders it lists. Nothing else includes a back end; the program,
outside Source/, installs them.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*\$?#\s*include\s*"([^"]+)"')


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def names(cell):
    return [name.strip() for name in cell.split(",") if name.strip() and name.strip() != "-"]


def read_tables(readme):
    """Returns ({layer folder: row number}, {back-end folder: (subsystem, [also])})."""
    layers, backends = {}, {}
    table = None
    with open(readme, encoding="utf-8") as file:
        for line in file:
            if not line.lstrip().startswith("|"):
                table = None
                continue
            row = cells(line)
            if table is None:
                table = row[0].lower()
                continue
            if set(row[0]) <= set("-: "):
                continue
            if table == "layer" and len(row) >= 2 and row[0].isdigit():
                for folder in names(row[1]):
                    layers[folder] = int(row[0])
            elif table == "back end" and len(row) >= 3:
                backends[row[0]] = (row[1], names(row[2]))
    return layers, backends


def folder_of(path, backends):
    """The table folder a path relative to Source/ belongs to: a back-end folder when it
    lies in one, otherwise its first component."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in backends:
            return candidate
    return parts[0]


def allowed(source, target, layers, backends):
    if source == target:
        return True
    if source in backends:
        subsystem, also = backends[source]
        if target == subsystem or target in also:
            return True
        return target in layers and subsystem in layers and layers[target] <= layers[subsystem]
    if target in backends or source not in layers or target not in layers:
        return False
    return layers[target] <= layers[source]


def resolve(root, including, written):
    """The included file's path relative to the source root, or None for a header that is
    not part of the source tree (a library's own headers)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), written))
    if os.path.isfile(os.path.join(root, beside)) and not beside.startswith(".."):
        return beside.replace(os.sep, "/")
    if "/" in written and os.path.isdir(os.path.join(root, written.split("/")[0])):
        return os.path.normpath(written).replace(os.sep, "/")
    return None


def edges(root, backends):
    """Every (file, line number, including folder, included folder) under the root."""
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        for name in sorted(files):
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, root).replace(os.sep, "/")
            if "/" not in relative:
                continue
            try:
                with open(full, encoding="utf-8", errors="replace") as file:
                    lines = file.readlines()
            except OSError:
                continue
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, relative, match.group(1))
                if target is None or target.startswith(".."):
                    continue
                yield relative, number, folder_of(relative, backends), folder_of(target, backends)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(here, "..", "Source"))
    readme = os.path.join(root, "README.md")
    if not os.path.isfile(readme):
        print(f"check-layers: no table of dependencies: {readme} is missing")
        return 2
    layers, backends = read_tables(readme)
    if not layers:
        print(f"check-layers: {readme} has no Layers table")
        return 2
    known = set(layers) | set(backends)
    faults = 0
    for path, number, source, target in edges(root, backends):
        if allowed(source, target, layers, backends):
            continue
        faults += 1
        unknown = [folder for folder in (source, target) if folder not in known]
        if unknown:
            print(f"Source/{path}:{number}: {unknown[0]} is not in the table of Source/README.md")
        else:
            print(f"Source/{path}:{number}: {source} includes {target}, which the table in Source/README.md does not allow")
    if faults:
        print(f"check-layers: {faults} include(s) against the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
