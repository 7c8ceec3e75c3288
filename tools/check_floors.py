#!/usr/bin/env python3
"""Checks the product's floor plan: a source file includes project headers of
its own floor and the floors below it only, and no two headers include each
other in a circle. Floors, lowest first: platform, core, then inspect and
dispatch (side by side, neither using the other), then app.

    check_floors.py <src folder>
"""
import os
import re
import sys

FLOOR_OF = {"platform": 0, "core": 1, "inspect": 2, "dispatch": 2, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    with open(path, encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def main(src):
    faults = []
    graph = {}
    for folder in sorted(os.listdir(src)):
        if folder not in FLOOR_OF:
            faults.append(f"src/{folder}/ is on no floor")
            continue
        for name in sorted(os.listdir(os.path.join(src, folder))):
            here = f"{folder}/{name}"
            graph[here] = []
            for included in includes(os.path.join(src, folder, name)):
                target = included.split("/")[0]
                if "/" not in included:
                    continue
                graph[here].append(included)
                if target not in FLOOR_OF:
                    faults.append(f"{here} includes {included}, on no floor")
                elif target != folder and FLOOR_OF[target] >= FLOOR_OF[folder]:
                    faults.append(f"{here} includes {included}: not a floor below")
    # A circle among the headers: a depth-first walk that meets a file on its own path.
    state = {}

    def walk(node, path):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                faults.append("circle: " + " -> ".join(path[path.index(nxt):] + [nxt]))
            elif nxt not in state:
                walk(nxt, path + [nxt])
        state[node] = "done"

    for node in graph:
        if node not in state:
            walk(node, [node])
    for fault in faults:
        print(fault)
    print(f"{len(graph)} files on {len(FLOOR_OF)} floors; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
