#!/usr/bin/env python3
"""Checks that the source tree keeps its layer order.

The order is the list ZT_LAYERS of the top CMakeLists.txt, from the bottom
up; folders joined by "|" stand side by side. A file of the product may
include, and a library may link, only what lies in its own top folder or in
a top folder before it. Test code (tests, test programs, their helpers, and
the folders testing/, bench/ and fuzz/) may use anything.

    check_layers.py [ROOT]

prints FILE:LINE: for every include or link against the order and exits 1
when there is one.
"""

import os
import re
import sys

SKIPPED_DIRS = {".git", ".ci", "node_modules"}
OUTSIDE_ORDER = {"testing", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# A program built into build/tests is test code.
TEST_PROGRAM = re.compile(r"set_target_properties\((\w+)\s+PROPERTIES\s+RUNTIME_OUTPUT_DIRECTORY\s+\$\{CMAKE_BINARY_DIR\}/tests")
TEST_FILE = re.compile(r"(_test\.cpp|_tests\.cpp|(^|_)test_support\.h|_test_main\.h)$")


def read_layers(root):
    """The ranks of the top folders: {top: rank}."""
    path = os.path.join(root, "CMakeLists.txt")
    text = open(path, encoding="utf-8").read()
    match = re.search(r"set\(ZT_LAYERS\s+(.*?)\)", text, re.S)
    if not match:
        sys.exit(f"{path}: no set(ZT_LAYERS ...) list")
    ranks = {}
    for rank, token in enumerate(re.findall(r'"[^"]*"|[^\s"]+', match.group(1))):
        for top in token.strip('"').split("|"):
            ranks[top] = rank
    return ranks


def source_dirs(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        yield os.path.relpath(folder, root), files


def top_of(relative):
    return relative.split("/", 1)[0]


def test_program_dirs(root):
    """Folders whose CMakeLists.txt builds only test programs (build/tests)."""
    found = set()
    for folder, files in source_dirs(root):
        if "CMakeLists.txt" not in files:
            continue
        text = open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8").read()
        if "zt_library(" in text or "add_library(" in text:
            continue
        outputs = re.findall(r"RUNTIME_OUTPUT_DIRECTORY\s+\$\{CMAKE_BINARY_DIR\}/(\w+)", text)
        if outputs and all(o == "tests" for o in outputs):
            found.add(folder)
    return found


def collect_sources(root):
    sources = {}
    for folder, files in source_dirs(root):
        for name in files:
            if name.endswith((".cpp", ".h")):
                relative = os.path.normpath(os.path.join(folder, name))
                lines = open(os.path.join(root, relative), encoding="utf-8", errors="replace").read().splitlines()
                includes = []
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if match and "/" in match.group(1):
                        includes.append((number, match.group(1)))
                sources[relative] = includes
    return sources


def test_code(root, sources):
    """Files that only tests use: by name and folder, then every header that
    only test code includes."""
    test_dirs = test_program_dirs(root)
    tests = set()
    for path in sources:
        folder = os.path.dirname(path)
        if (TEST_FILE.search(os.path.basename(path)) or top_of(path) in OUTSIDE_ORDER
                or any(folder == d or folder.startswith(d + "/") for d in test_dirs)):
            tests.add(path)
    includers = {}
    for path, includes in sources.items():
        for _, target in includes:
            includers.setdefault(target, set()).add(path)
    changed = True
    while changed:
        changed = False
        for path in sources:
            if path in tests or not path.endswith(".h"):
                continue
            users = includers.get(path)
            if users and users <= tests:
                tests.add(path)
                changed = True
    return tests


def allowed(ranks, user, used):
    """Whether top folder `user` may use top folder `used`."""
    if user == used:
        return True
    if used not in ranks:
        return used not in OUTSIDE_ORDER
    return user in ranks and ranks[used] < ranks[user]


def why(ranks, user, used):
    if used not in ranks:
        return f"{user}/ uses {used}/, which holds test code only"
    if ranks[used] == ranks.get(user):
        return f"{user}/ uses {used}/, which stands beside it"
    return f"{user}/ uses {used}/, which stands above it"


def check_includes(root, ranks, sources):
    errors = []
    tests = test_code(root, sources)
    for path in sorted(sources):
        if path in tests or top_of(path) not in ranks:
            continue
        for number, target in sources[path]:
            used = top_of(target)
            if not os.path.isdir(os.path.join(root, used)):
                continue
            if not allowed(ranks, top_of(path), used):
                errors.append(f"{path}:{number}: includes \"{target}\": {why(ranks, top_of(path), used)}")
    return errors


def cmake_calls(text, command):
    """(line, arguments) of each call of `command` in a CMakeLists text."""
    for match in re.finditer(r"(?<![\w$])" + command + r"\s*\(", text):
        depth, end = 1, match.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        body = re.sub(r"#[^\n]*", "", text[match.end():end - 1])
        yield text.count("\n", 0, match.start()) + 1, body.split()


def link_name(argument):
    match = re.match(r"\$<LINK_LIBRARY:[A-Z_]+,([\w:]+)>", argument.strip('"'))
    return match.group(1) if match else argument.strip('"')


def check_links(root, ranks):
    targets, links, test_targets = {}, [], set()
    for folder, files in source_dirs(root):
        if "CMakeLists.txt" not in files:
            continue
        relative = os.path.join(folder, "CMakeLists.txt")
        text = open(os.path.join(root, relative), encoding="utf-8").read()
        for command in ("zt_library", "add_library", "add_executable", "zt_benchmark"):
            for _, arguments in cmake_calls(text, command):
                if arguments:
                    targets[arguments[0]] = folder
        test_targets.update(re.findall(TEST_PROGRAM, text))
        for line, arguments in cmake_calls(text, "zt_library"):
            deps = []
            if "DEPS" in arguments:
                for argument in arguments[arguments.index("DEPS") + 1:]:
                    if argument in ("TEST_DEPS", "QT_TEST_MAIN"):
                        break
                    deps.append(argument)
            links.append((relative, line, arguments[0], deps))
        for line, arguments in cmake_calls(text, "target_link_libraries"):
            if arguments:
                deps = [a for a in arguments[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                links.append((relative, line, arguments[0], deps))
    errors = []
    for relative, line, target, deps in links:
        folder = targets.get(target)
        if folder is None or top_of(folder) not in ranks or target in test_targets or target.endswith("_tests"):
            continue
        for dep in map(link_name, deps):
            if dep in targets and not allowed(ranks, top_of(folder), top_of(targets[dep])):
                errors.append(f"{relative}:{line}: {target} links {dep}: "
                              f"{why(ranks, top_of(folder), top_of(targets[dep]))}")
    return errors


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    ranks = read_layers(root)
    errors = check_includes(root, ranks, collect_sources(root)) + check_links(root, ranks)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} uses against the layer order of CMakeLists.txt (ZT_LAYERS)")
        return 1
    print("layers: every include and link follows ZT_LAYERS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
