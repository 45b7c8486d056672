#!/usr/bin/env python3
"""Checks the includes between the parts of the program and fails on one that breaks the layers.

The core stands in layers, from the top: viewer, output, prompts, screen, machine, document. A
core file includes only files of its own layer or of the layers below it, and of the C++ library
only the parts that need neither an operating system nor a heap (the DOS program has neither).
The platforms (src/platform/NAME/) stand beside the core: a platform includes the core and its
own folder, never another platform, and the core includes no platform. The publishing tool
(tools/) includes src/document/, src/machine/, the file service of a platform and its own files.

The machine's shared parts (src/machine/) are written once: each platform named for a part
includes it, and no platform file writes the part again (a queue of keystrokes of its own, a
cleanup pointer of its own, the PC's letter scan codes, the small-window rule's row count, the
keys forwarded to an input object one by one).

  check_layers.py [--root DIR]   checks the tree at DIR (the project's own by default)
"""
import argparse
import collections
import pathlib
import re
import sys

LAYERS = ["document", "machine", "screen", "prompts", "output", "viewer"]
# The library headers a core file may include: no system calls, no allocation behind them.
FREESTANDING = {
    "algorithm", "array", "bit", "climits", "compare", "cstddef", "cstdint", "cstring",
    "initializer_list", "iterator", "limits", "optional", "span", "string_view", "type_traits",
    "utility",
}
# What the tool may take of a platform: its file service.
PLATFORM_FILE_SERVICE = {"files.h", "write_all.h"}
# The machine's shared parts: what each is, the platforms that must use it, and the sign of a
# platform file that writes it again.
SHARED_PARTS = {
    "machine/key_queue.h": ("the key queue", ("posix", "windows", "web"), re.compile(r"\bKeystroke\s+\w+\s*\[")),
    "machine/ending_cleanup.h": ("the ending cleanup", ("posix", "windows", "dos", "web"),
                                 re.compile(r"void\s*\(\s*\*\s*\w*cleanup\w*_\s*\)")),
    "machine/pc_keys.h": ("the PC's keystroke table", ("posix", "windows", "web"),
                          re.compile(r"=\s*\{\s*30\s*,\s*48\s*,\s*46\b|\bt\[\w+\]\s*=\s*scan::")),
    "machine/window_fit.h": ("the small-window rule", ("posix", "windows"), re.compile(r"kScreenRows\s*-\s*1\b")),
    "machine/input_machine.h": ("the input machine", ("posix", "windows"),
                                re.compile(r"ReadKeystroke\(\)\s*override\s*\{\s*return\s+input_\.")),
}
LOCAL = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)


def part_of_source(rel):
    """The part a file belongs to: a core layer, "platform/NAME", or "tool"."""
    if rel.parts[0] == "src":
        if rel.parts[1] == "platform":
            return "platform/" + rel.parts[2]
        return rel.parts[1]
    return "tool"


def part_of_include(name):
    """The part an include names: a core layer, "platform/NAME", or "tool" (the tool's own)."""
    parts = name.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0] if parts[0] in LAYERS else "tool"


def fault_of(source, target, name):
    """Why an include from part `source` of part `target` is wrong, or None."""
    if source == target:
        return None
    if source == "tool":
        if target in ("document", "machine"):
            return None
        if target.startswith("platform/") and name.split("/")[-1] in PLATFORM_FILE_SERVICE:
            return None
        return "the tool takes only the document, the machine and a platform's files"
    if source.startswith("platform/"):
        if target in LAYERS:
            return None
        return "a platform includes only the core and its own folder"
    if target.startswith("platform/"):
        return "the core includes no platform"
    if target in LAYERS and LAYERS.index(target) < LAYERS.index(source):
        return None
    return "the include goes up or sideways"


def shared_part_faults(root, files):
    """The platforms that leave out a shared part of the machine, and the files that write one again."""
    faults = []
    texts = {f.relative_to(root): f.read_text(encoding="utf-8") for f in files}
    for header, (what, platforms, again) in SHARED_PARTS.items():
        if not (root / "src" / header).exists():
            faults.append(f"src/{header}: {what} is missing")
            continue
        for platform in platforms:
            folder = pathlib.Path("src", "platform", platform)
            if not (root / folder).is_dir():
                continue
            if not any(rel.parts[:3] == folder.parts and header in LOCAL.findall(text) for rel, text in texts.items()):
                faults.append(f"{folder}: does not use {what} ({header})")
        for rel, text in texts.items():
            if part_of_source(rel).startswith("platform/") and again.search(text):
                faults.append(f"{rel}: writes {what} again instead of using {header}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    root = parser.parse_args().root.resolve()
    files = [p for d in ("src", "tools") for p in (root / d).rglob("*") if p.suffix in (".h", ".cpp")]
    counts = collections.Counter()
    faults = []
    for file in sorted(files):
        rel = file.relative_to(root)
        source = part_of_source(rel)
        text = file.read_text(encoding="utf-8")
        for name in LOCAL.findall(text):
            target = part_of_include(name)
            counts[(source, target)] += 1
            why = fault_of(source, target, name)
            if why:
                faults.append(f"{rel}: includes \"{name}\" ({source} -> {target}): {why}")
        if source in LAYERS:
            for name in SYSTEM.findall(text):
                if name not in FREESTANDING:
                    faults.append(f"{rel}: includes <{name}>, which needs an operating system or a heap")

    faults += shared_part_faults(root, files)
    parts = sorted({p for pair in counts for p in pair}, key=lambda p: (p in LAYERS, -LAYERS.index(p) if p in LAYERS else 0, p))
    print("includes between the parts (from -> to: count):")
    for source in parts:
        for target in parts:
            if source != target and counts[(source, target)]:
                print(f"  {source:16} -> {target:16} {counts[(source, target)]}")
    if faults:
        print(f"\n{len(faults)} fault(s) in the layers or the shared parts:")
        for fault in faults:
            print("  " + fault)
        return 1
    print("\nevery include keeps to the layers, and every platform uses the machine's shared parts")
    return 0


if __name__ == "__main__":
    sys.exit(main())
