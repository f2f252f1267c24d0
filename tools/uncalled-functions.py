#!/usr/bin/env python3
"""List the functions of src/ that nothing calls or names.

Run from anywhere:

    tools/uncalled-functions.py            # list, exit 1 when any is found
    tools/uncalled-functions.py --quiet    # only the count

Needs Universal Ctags (`ctags`) and python3 only; takes a few seconds.

How it decides:
- Every function declared or defined in src/ (ctags kinds prototype and function) is a candidate, except
  constructors, destructors, operators, `main`, and `= default` / `= delete` declarations.
- Every .h/.cpp file in src/, tests/ and bench/ is cut into identifiers, with comments and string and character
  literals removed. A function is used when its name occurs anywhere outside its own declarations and definitions:
  a call, `&CClass::Name`, a message-map entry naming it, a macro body that calls it (ON_WM_TIMER's
  `self->OnTimer(...)`), a test.
- Names are compared without their class: when any function of that name is used, all functions of that name count
  as used. The check therefore never reports a used function; it can miss an unused one whose name another function
  shares.
- An override whose name no function of the project declares without `override` overrides a toolkit or library
  virtual (a Qt event handler, a std interface) and counts as called by it.
- tools/uncalled-functions.allow lists names called only from outside the tree, one a line, each with its reason
  after a '#'. An entry that no longer matches an uncalled function is reported too, so the list stays short.

Output: one line per uncalled function, `path:line: Scope::Name`, then its other declarations, then the count.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CANDIDATE_DIRS = ["src"]
USE_DIRS = ["src", "tests", "bench"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
ALLOW_FILE = os.path.join(ROOT, "tools", "uncalled-functions.allow")

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
RAW_STRING_START = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(')


def source_files(dirs):
    for top in dirs:
        for folder, subdirs, files in os.walk(os.path.join(ROOT, top)):
            subdirs[:] = sorted(d for d in subdirs if not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def identifiers(text):
    """Yield (line, identifier) for the code of a C++ file: comments and literals are skipped."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isdigit():
            # numbers, with digit separators (1'000) and suffixes
            m = re.compile(r"[0-9A-Za-z_.']*").match(text, i)
            i = m.end()
        elif c.isalpha() or c == "_":
            raw = RAW_STRING_START.match(text, i)
            if raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, raw.end())
                end = n if end < 0 else end + len(close)
                line += text.count("\n", i, end)
                i = end
                continue
            m = IDENT.match(text, i)
            yield line, m.group(0)
            i = m.end()
        else:
            i += 1


def run_ctags():
    cmd = [
        "ctags", "--output-format=json", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=fp",
        "--fields=+nKSeZs", "--fields-C++=+{properties}", "-f", "-",
    ]
    files = list(source_files(CANDIDATE_DIRS))
    out = subprocess.run(cmd + files, cwd=ROOT, check=True, capture_output=True, text=True).stdout
    tags = []
    for row in out.splitlines():
        tag = json.loads(row)
        if tag.get("_type") == "tag":
            tags.append(tag)
    return tags


def is_candidate(tag):
    name = tag["name"]
    scope = tag.get("scope", "")
    props = tag.get("properties", "").split(",")
    if name == "main" or name.startswith("operator") or name.startswith("~"):
        return False
    if scope and name == scope.split("::")[-1]:
        return False  # constructor
    if "default" in props or "delete" in props:
        return False
    if tag.get("scopeKind") not in (None, "class", "struct", "union", "namespace"):
        return False  # lambdas and locals seen as functions
    return True


def read_allow_list():
    allowed = {}
    if not os.path.exists(ALLOW_FILE):
        return allowed
    with open(ALLOW_FILE, encoding="utf-8") as f:
        for number, row in enumerate(f, 1):
            body, _, reason = row.partition("#")
            body = body.strip()
            if not body:
                continue
            if not reason.strip():
                sys.exit(f"{ALLOW_FILE}:{number}: '{body}' has no reason after '#'")
            allowed[body] = reason.strip()
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quiet", action="store_true", help="print only the count")
    args = parser.parse_args()

    tags = run_ctags()
    declared_at = defaultdict(int)  # (path, line, name) -> function tags there
    for tag in tags:
        declared_at[(tag["path"], tag["line"], tag["name"])] += 1
    names = {tag["name"] for tag in tags}

    uses = defaultdict(int)
    for path in source_files(USE_DIRS):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        seen = defaultdict(int)
        for line, word in identifiers(text):
            if word in names:
                seen[(line, word)] += 1
        for (line, word), count in seen.items():
            uses[word] += max(0, count - declared_at.get((path, line, word), 0))

    by_name = defaultdict(list)
    for tag in tags:
        by_name[tag["name"]].append(tag)

    allowed = read_allow_list()
    used_allow = set()
    found = []
    for name, group in sorted(by_name.items()):
        if uses[name] > 0:
            continue
        candidates = [t for t in group if is_candidate(t)]
        if not candidates:
            continue
        props = [t.get("properties", "").split(",") for t in group]
        overrides = any("override" in p for p in props)
        project_virtual = any("virtual" in p and "override" not in p for p in props)
        if overrides and not project_virtual:
            continue  # it overrides a toolkit or library virtual, which calls it
        qualified = sorted({(t.get("scope") + "::" if t.get("scope") else "") + name for t in candidates})
        if name in allowed or any(q in allowed for q in qualified):
            used_allow.update([name] + qualified)
            continue
        sites = sorted((t["path"], t["line"]) for t in candidates)
        found.append((qualified, sites))

    stale = sorted(set(allowed) - used_allow)
    if not args.quiet:
        for qualified, sites in sorted(found, key=lambda f: f[1][0]):
            path, line = sites[0]
            print(f"{path}:{line}: {', '.join(qualified)}")
            for path, line in sites[1:]:
                print(f"    also {path}:{line}")
        for entry in stale:
            print(f"{os.path.relpath(ALLOW_FILE, ROOT)}: '{entry}' is no longer an uncalled function")
    print(f"{len(found)} uncalled function(s), {len(stale)} stale allow-list entr(y/ies)")
    return 1 if found or stale else 0


if __name__ == "__main__":
    sys.exit(main())
