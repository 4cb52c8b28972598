#!/usr/bin/env python3
"""The layer check on a small tree with one fault of each kind."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

TREE = {
    "CMakeLists.txt": 'set(ZT_LAYERS\n  base app\n  "prog|other")\n',
    "base/CMakeLists.txt": "zt_library(base_a DEPS Qt6::Core)\nzt_library(base_bad DEPS app_b)\n",
    "base/a.h": "#pragma once\n",
    "base/up.cpp": '#include "base/a.h"\n\n#include "app/b.h"\n',
    "app/CMakeLists.txt": "zt_library(app_b DEPS base_a\n  TEST_DEPS prog_x)\n",
    "app/b.h": '#include "base/a.h"\n',
    "app/b_test.cpp": '#include "prog/x.h"\n',
    "app/b_fixture.h": '#include "prog/x.h"\n',
    "app/b_fixture_test.cpp": '#include "app/b_fixture.h"\n',
    "app/uses_testing.cpp": '#include "testing/support/temp_dir.h"\n',
    "app/probe/CMakeLists.txt":
        "add_executable(b_probe probe.cpp)\n"
        "set_target_properties(b_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)\n"
        "target_link_libraries(b_probe PRIVATE app_b prog_x)\n",
    "app/probe/probe.cpp": '#include "prog/x.h"\n',
    "testing/support/temp_dir.h": "#pragma once\n",
    "prog/CMakeLists.txt": "add_executable(prog_x x.cpp)\ntarget_link_libraries(prog_x PRIVATE app_b other_y)\n",
    "prog/x.h": "#pragma once\n",
    "prog/x.cpp": '#include "app/b.h"\n#include "other/y.h"\n',
    "other/CMakeLists.txt": "zt_library(other_y DEPS app_b)\n",
    "other/y.h": "#pragma once\n",
}


class LayerCheck(unittest.TestCase):
    def run_check(self, tree):
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                    file.write(text)
            done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            return done.returncode, done.stdout.splitlines()

    def test_each_use_against_the_order_is_named_with_its_place(self):
        code, lines = self.run_check(TREE)
        self.assertEqual(code, 1)
        found = [line for line in lines if ": " in line and not line.startswith(tuple("0123456789"))]
        self.assertEqual(sorted(found), sorted([
            'app/uses_testing.cpp:1: includes "testing/support/temp_dir.h": '
            "app/ uses testing/, which holds test code only",
            'base/up.cpp:3: includes "app/b.h": base/ uses app/, which stands above it',
            'prog/x.cpp:2: includes "other/y.h": prog/ uses other/, which stands beside it',
            "base/CMakeLists.txt:2: base_bad links app_b: base/ uses app/, which stands above it",
            "prog/CMakeLists.txt:2: prog_x links other_y: prog/ uses other/, which stands beside it",
        ]))

    def test_a_tree_in_order_passes(self):
        tree = dict(TREE)
        tree["base/up.cpp"] = '#include "base/a.h"\n'
        tree["app/uses_testing.cpp"] = "\n"
        tree["prog/x.cpp"] = '#include "app/b.h"\n'
        tree["prog/CMakeLists.txt"] = "add_executable(prog_x x.cpp)\ntarget_link_libraries(prog_x PRIVATE app_b)\n"
        tree["base/CMakeLists.txt"] = "zt_library(base_a DEPS Qt6::Core)\n"
        code, lines = self.run_check(tree)
        self.assertEqual((code, lines[-1]), (0, "layers: every include and link follows ZT_LAYERS"))


if __name__ == "__main__":
    unittest.main()
