#!/usr/bin/env python3
"""Lists the includes between the parts of the program and fails on one that goes up or sideways.

The parts stand in layers, from the top: viewer, output, prompts, screen, platform, document. A
file includes only files of its own layer or of the layers below it; the entry that wires the
terminal to the viewer (src/viewer/main.cpp) is the one exception. The publishing tool (tools/)
stands beside the layers and includes only src/document/ and its own files.
"""
import collections
import pathlib
import re
import sys

LAYERS = ["document", "platform", "screen", "prompts", "output", "viewer"]
ENTRY = "src/viewer/main.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def part_of_source(path):
    """The part a file of the project belongs to: a layer name, or "tool"."""
    if path.parts[0] == "src":
        return path.parts[1]
    return "tool"


def part_of_include(name):
    """The part an include names: a layer of src/, or the tool's own files."""
    first = name.split("/")[0]
    return first if first in LAYERS else "tool"


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    files = [p for d in ("src", "tools") for p in (root / d).rglob("*") if p.suffix in (".h", ".cpp")]
    counts = collections.Counter()
    faults = []
    for file in sorted(files):
        rel = file.relative_to(root)
        source = part_of_source(rel)
        for name in INCLUDE.findall(file.read_text(encoding="utf-8")):
            target = part_of_include(name)
            counts[(source, target)] += 1
            if str(rel) == ENTRY or source == target:
                continue
            if source == "tool":
                ok = target == "document"
            elif source in LAYERS and target in LAYERS:
                ok = LAYERS.index(target) < LAYERS.index(source)
            else:
                ok = False
            if not ok:
                faults.append(f"{rel}: includes {name} ({source} -> {target})")

    order = ["tool"] + LAYERS[::-1]
    print("includes between the parts (from -> to: count):")
    for source in order:
        for target in order:
            if source != target and counts[(source, target)]:
                print(f"  {source:8} -> {target:8} {counts[(source, target)]}")
    if faults:
        print(f"\n{len(faults)} include(s) go up or sideways:")
        for fault in faults:
            print("  " + fault)
        return 1
    print("\nevery include goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
