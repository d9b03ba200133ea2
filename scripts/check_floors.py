#!/usr/bin/env python3
"""Checks that the source floors point only down.

Every include of another floor's header must name a lower floor (or its own), no header is
part of an include cycle, engine floors include no widget header, and no engine library links
QtWidgets or QtGui, directly or through another library (read from the link closure that CMake
writes at configure time).
"""
import pathlib
import re
import sys

FLOORS = ["common", "zip", "settings", "platform", "bookinfo", "readerdb", "convert", "fileops",
          "dialogs", "panel", "app"]
ENGINES = FLOORS[:FLOORS.index("fileops") + 1]
WIDGET_HEADER = re.compile(r'#\s*include\s*[<"](QtWidgets/|ui_|Q(Widget|Dialog|MessageBox|MainWindow|'
                           r'ListWidget|PushButton|TextEdit|Label|Application|Action|ComboBox)\b)')
INCLUDE = re.compile(r'#\s*include\s*"([a-z]+)/')
LOCAL_INCLUDE = re.compile(r'#\s*include\s*"([a-z]+/[^"]+)"')


def include_cycles(src):
    """Returns one cycle of header includes per strongly connected group, as path lists."""
    graph = {}
    for path in src.rglob("*.h"):
        name = path.relative_to(src).as_posix()
        graph[name] = [m.group(1) for line in path.read_text(encoding="utf-8").splitlines()
                       if (m := LOCAL_INCLUDE.match(line.strip())) and (src / m.group(1)).exists()]
    cycles, state = [], {}

    def visit(node, stack):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return cycles


def main():
    src = pathlib.Path(sys.argv[1])
    links = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        floor = path.relative_to(src).parts[0]
        if floor not in FLOORS:
            problems.append(f"{path}: folder {floor} is not a known floor")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line.strip())
            if m and m.group(1) in FLOORS and FLOORS.index(m.group(1)) > FLOORS.index(floor):
                problems.append(f"{path}:{number}: {floor} includes the higher floor {m.group(1)}")
            if floor in ENGINES and WIDGET_HEADER.match(line.strip()):
                problems.append(f"{path}:{number}: widget header in the engine floor {floor}")
    for cycle in include_cycles(src):
        problems.append("include cycle: " + " -> ".join(cycle))
    if links:
        for line in links.read_text().splitlines():
            target, _, closure = line.partition(":")
            floor = target.removeprefix("quirebay_")
            for module in ("Qt6::Widgets", "Qt6::Gui"):
                if floor in ENGINES and module in closure.split(";"):
                    problems.append(f"{target} links {module}: {closure}")
    for p in problems:
        print(p)
    print(f"{len(problems)} problems with the floors")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
