#!/usr/bin/python3
"""Reports pairs of source files that include each other.

A header and its .cpp count as one file (foo.h with foo.cpp), so "a.cpp includes
b.h while b.cpp includes a.h" is reported as well as two headers including each
other. Only project includes ("dir/file.h") are followed.

    check-include-cycles.py [ROOT] [FOLDER...]

ROOT is the source tree (default: the one this script lies in); the FOLDERs under
it are searched (default: upgrader). Exit status 1 when a pair is found.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def unit(path):
    return os.path.splitext(path)[0]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folders = argv[2:] or ["upgrader"]
    edges = {}
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    # Project includes are rooted at the tree; local ones at the file's folder.
                    target = inc if os.path.exists(os.path.join(root, inc)) else os.path.join(os.path.dirname(rel), inc)
                    if unit(target) != unit(rel):
                        edges.setdefault(unit(rel), set()).add(unit(os.path.normpath(target)))
    pairs = sorted({tuple(sorted((a, b))) for a, outs in edges.items() for b in outs if a in edges.get(b, ())})
    for a, b in pairs:
        print(f"{a} and {b} include each other")
    return 1 if pairs else 0


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    if sys.argv[1:2] and sys.argv[1].startswith("-"):
        print("check-include-cycles.py: unknown option '%s' (--help shows the usage)" % sys.argv[1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv))
