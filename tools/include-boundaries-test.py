#!/usr/bin/env python3
"""Tests of tools/include-boundaries.py: a small CMake project of two libraries on two floors
(coresvc below kelrun) is configured in a scratch folder, and the checker must answer 0 on it as
it stands, and 1 once a private header is included from the other library or once the lower
library links the higher one.

    tools/include-boundaries-test.py      (needs cmake and ninja on the path)"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "include-boundaries.py")

TOP = """cmake_minimum_required(VERSION 3.25)
project(floors LANGUAGES CXX)
add_subdirectory(coresvc)
add_subdirectory(kelrun)
"""
CORESVC = """add_library(coresvc SHARED svc.cpp)
target_include_directories(coresvc PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
"""
KELRUN = """add_library(kelrun SHARED run.cpp)
target_include_directories(kelrun PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelrun PUBLIC coresvc)
"""
FILES = {
    "CMakeLists.txt": TOP,
    "coresvc/CMakeLists.txt": CORESVC,
    "coresvc/include/coresvc/svc.h": "#pragma once\nint svc();\n",
    "coresvc/inner.h": "#pragma once\nint inner();\n",
    "coresvc/svc.cpp": '#include "coresvc/svc.h"\n#include "inner.h"\nint svc() { return inner(); }\n',
    "kelrun/CMakeLists.txt": KELRUN,
    "kelrun/include/kelrun/run.h": "#pragma once\nint run();\n",
    "kelrun/run.cpp": '#include "kelrun/run.h"\n#include "coresvc/svc.h"\nint run() { return svc(); }\n',
}


class Boundaries(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="boundaries-")
        self.src = os.path.join(self.scratch, "src")
        self.build = os.path.join(self.scratch, "build")
        for name, text in FILES.items():
            self.write(name, text)
        query = os.path.join(self.build, ".cmake", "api", "v1", "query", "codemodel-v2")
        os.makedirs(os.path.dirname(query))
        open(query, "w").close()

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def check(self):
        subprocess.run(["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja"], check=True,
                       stdout=subprocess.DEVNULL)
        run = subprocess.run([sys.executable, CHECKER, self.build], capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_clean_project_passes(self):
        code, out = self.check()
        self.assertEqual(0, code, out)

    def test_private_header_of_another_library_is_refused(self):
        self.write("kelrun/run.cpp", '#include "../coresvc/inner.h"\nint run() { return inner(); }\n')
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("coresvc/inner.h  (private of coresvc)", out)

    def test_header_of_a_library_not_linked_is_refused(self):
        self.write("kelrun/CMakeLists.txt", KELRUN.replace("target_link_libraries(kelrun PUBLIC coresvc)\n",
                                                           "target_include_directories(kelrun PRIVATE "
                                                           "${CMAKE_SOURCE_DIR}/coresvc/include)\n"))
        code, out = self.check()
        self.assertEqual(1, code, out)

    def test_link_up_a_floor_is_refused(self):
        # The lower library links the higher one (and no longer the other way round).
        self.write("kelrun/CMakeLists.txt", KELRUN.replace("target_link_libraries(kelrun PUBLIC coresvc)\n", ""))
        self.write("kelrun/run.cpp", '#include "kelrun/run.h"\nint run() { return 1; }\n')
        self.write("coresvc/CMakeLists.txt", CORESVC + "target_link_libraries(coresvc PRIVATE kelrun)\n")
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("links kelrun of the floor kelrun, above its floor coresvc", out)

    def test_side_doors_are_refused(self):
        # A weak symbol for a routine of the library above, and a look-up in every loaded
        # library; each is refused with its place, and the library's tests may use them.
        doors = [
            ("int upper() __attribute__((weak));\n", "svc.cpp:4: a weak symbol"),
            ("#include <dlfcn.h>\nvoid* upper = dlsym(RTLD_DEFAULT, \"run\");\n",
             "svc.cpp:5: a look-up in every loaded library"),
            ('void* upper = (void*)GetModuleHandleA("libkelrun.so");\n',
             "svc.cpp:4: a look-up of a library by its file name"),
        ]
        for text, place in doors:
            with self.subTest(place=place):
                self.write("coresvc/svc.cpp", FILES["coresvc/svc.cpp"] + text)
                code, out = self.check()
                self.assertEqual(1, code, out)
                self.assertIn(place, out)
        self.write("coresvc/svc.cpp", FILES["coresvc/svc.cpp"] + "// no weak symbol: __attribute__((weak))\n")
        code, out = self.check()
        self.assertEqual(0, code, out)

    def test_a_family_including_a_higher_familys_header_is_refused(self):
        # layoutrt's families: data below run, design and script side by side above it.
        self.write("CMakeLists.txt", TOP + "add_subdirectory(layoutrt)\n")
        self.write("layoutrt/CMakeLists.txt",
                   "add_library(layoutrt SHARED data/links.cpp run/runs.cpp design/moves.cpp script/plays.cpp)\n"
                   "target_include_directories(layoutrt PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} "
                   "${CMAKE_CURRENT_SOURCE_DIR}/data ${CMAKE_CURRENT_SOURCE_DIR}/run "
                   "${CMAKE_CURRENT_SOURCE_DIR}/design ${CMAKE_CURRENT_SOURCE_DIR}/script)\n"
                   "target_link_libraries(layoutrt PUBLIC kelrun)\n")
        self.write("layoutrt/internal.h", "#pragma once\n")
        self.write("layoutrt/data/dataint.h", "#pragma once\n")
        self.write("layoutrt/data/links.cpp", '#include "internal.h"\n#include "dataint.h"\n')
        self.write("layoutrt/run/runint.h", "#pragma once\n")
        self.write("layoutrt/run/runs.cpp", '#include "dataint.h"\n#include "runint.h"\n')
        self.write("layoutrt/design/moves.cpp", '#include "runint.h"\n')
        self.write("layoutrt/script/scriptint.h", "#pragma once\n")
        self.write("layoutrt/script/plays.cpp", '#include "scriptint.h"\n')
        code, out = self.check()
        self.assertEqual(0, code, out)
        cases = [
            ("layoutrt/data/links.cpp", '#include "runint.h"\n', "layoutrt/data/links.cpp includes runint.h of run/"),
            ("layoutrt/design/moves.cpp", '#include "scriptint.h"\n',
             "layoutrt/design/moves.cpp includes scriptint.h of script/"),
        ]
        for name, text, line in cases:
            with self.subTest(name=name):
                kept = open(os.path.join(self.src, name)).read()
                self.write(name, kept + text)
                code, out = self.check()
                self.assertEqual(1, code, out)
                self.assertIn(line, out)
                self.write(name, kept)

    def test_library_of_a_folder_without_a_floor_is_refused(self):
        self.write("CMakeLists.txt", TOP + "add_subdirectory(elsewhere)\n")
        self.write("elsewhere/CMakeLists.txt", "add_library(stray SHARED stray.cpp)\n")
        self.write("elsewhere/stray.cpp", "int stray() { return 0; }\n")
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("stands on no floor", out)


if __name__ == "__main__":
    unittest.main()
