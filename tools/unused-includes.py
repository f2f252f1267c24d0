#!/usr/bin/env python3
"""List the #include "..." lines of src/ whose header gives the file no name it uses.

Run from anywhere:

    tools/unused-includes.py            # list the candidates, exit 1 when any is found

Needs Universal Ctags (`ctags`) and python3 only; takes a few seconds.

How it decides (a heuristic: it lists candidates, the build decides):
- The names a project header declares are every name ctags finds in it (classes, functions, members, macros,
  enumerators, typedefs, variables, ...) and the classes, enums, aliases and macros a pattern finds.
- A file uses a name when the identifier occurs in its code (comments and literals removed, #include lines
  skipped); what a header's own source file (Foo.h, Foo.cpp) uses counts for the header too.
- An include of a project header none of whose own names the file uses is unused, unless the file uses names
  that only the headers it includes bring (and no other include of the file does): such an include is listed
  apart as needed for what it includes, and does not fail the check. A source file's own header (Foo.cpp
  including .../Foo.h) is never listed. An include in a header is kept the same way when a file that includes the
  header (in src/, tests/ or bench/) uses names that only this include brings it.
System and toolkit headers (<...>) are not looked at.
"""

import importlib.util
import json
import os
import re
import subprocess
import sys
from functools import lru_cache

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
DECLARED = re.compile(r"\b(class|struct|union|enum|enum class|using|define)\s+([A-Za-z_]\w*)")

_spec = importlib.util.spec_from_file_location("uncalled", os.path.join(ROOT, "tools", "uncalled-functions.py"))
_uncalled = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_uncalled)
identifiers = _uncalled.identifiers


def source_files():
    return sorted(_uncalled.source_files(["src"]))


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def resolve(including, name):
    """The project path of an included header, or None when it is not the project's."""
    for base in (os.path.dirname(including), "src", "tests"):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(ROOT, path)):
            return path
    return None


def header_names():
    headers = [p for p in source_files() if p.endswith((".h", ".hpp", ".inc"))]
    cmd = ["ctags", "--output-format=json", "--languages=C++", "--langmap=C++:+.h.inc", "--kinds-C++=*",
           "--extras=-{qualified}", "-f", "-"]
    out = subprocess.run(cmd + headers, cwd=ROOT, check=True, capture_output=True, text=True).stdout
    names = {h: set() for h in headers}
    for row in out.splitlines():
        tag = json.loads(row)
        if tag.get("_type") == "tag" and tag["kind"] not in ("header", "parameter", "macroparam", "local"):
            names.setdefault(tag["path"], set()).add(tag["name"])
    for header in headers:
        # what ctags can miss: templates and forward declarations
        names[header].update(m.group(2) for m in DECLARED.finditer(read(header)))
    return names


def main():
    own_names = header_names()
    includes = {}
    for path in _uncalled.source_files(["src", "tests", "bench"]):
        text = read(path)
        found = []
        for m in INCLUDE.finditer(text):
            header = resolve(path, m.group(1))
            if header:
                found.append((text.count("\n", 0, m.start()) + 1, m.group(1), header))
        includes[path] = found
    includers = {}
    for path, found in includes.items():
        for _, _, header in found:
            includers.setdefault(header, []).append(path)

    @lru_cache(maxsize=None)
    def used_in(path):
        return frozenset(word for _, word in identifiers(read(path)))

    @lru_cache(maxsize=None)
    def provided(header, depth=0):
        names = set(own_names.get(header, ()))
        if depth < 64:
            for _, _, inner in includes.get(header, []):
                names |= provided(inner, depth + 1)
        return frozenset(names)

    candidates = []
    kept = []
    def needed_by_includers(path, header):
        """An includer of the header path that uses names only its include of header brings it."""
        through_path = set(own_names.get(path, ()))
        for _, _, other in includes.get(path, []):
            if other != header:
                through_path |= provided(other)
        for includer in includers.get(path, []):
            others = set()
            for _, _, other in includes[includer]:
                if other != path:
                    others |= provided(other)
            brought = (used_in(includer) & provided(header)) - others - through_path
            if brought:
                return includer, sorted(brought)
        return None

    for path, found in includes.items():
        if not found or not path.startswith("src/"):
            continue
        stem = os.path.splitext(os.path.basename(path))[0]
        used = {word for _, word in identifiers(read(path))}
        if path.endswith(".h") and os.path.isfile(os.path.join(ROOT, path[:-2] + ".cpp")):
            # a header's includes serve its source file too
            used |= {word for _, word in identifiers(read(path[:-2] + ".cpp"))}
        for line, spelled, header in found:
            if os.path.splitext(os.path.basename(header))[0] == stem:
                continue  # the file's own header
            if used & own_names.get(header, set()):
                continue
            others = set()
            for _, _, other in found:
                if other != header:
                    others |= provided(other)
            brought = sorted((used & provided(header)) - others)
            where = f'{path}:{line}: #include "{spelled}"'
            if brought:
                kept.append(f"{where}: only for what it includes ({', '.join(brought[:4])})")
                continue
            needed = needed_by_includers(path, header) if path.endswith(".h") else None
            if needed:
                kept.append(f"{where}: {needed[0]} needs what it includes ({', '.join(needed[1][:4])})")
            else:
                candidates.append(where)
    for k in kept:
        print(k)
    for c in candidates:
        print(c)
    print(f"{len(candidates)} include(s) whose header gives the file no name it uses, {len(kept)} that the file "
          f"needs only for the headers they include")
    return 1 if candidates else 0


if __name__ == "__main__":
    sys.exit(main())
