#!/usr/bin/env python3
"""Tests of tools/include-boundaries.py: a small CMake project of two libraries on two floors
(coresvc below kelrun) is configured in a scratch folder, and the checker must answer 0 on it as
it stands, and 1 once a private header is included from the other library, once the lower
library links the higher one, or once a family of a library includes a header, private or public,
of a family above it.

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

    def plant_families(self):
        """layoutrt's families: data below run, design and script side by side above it, each
        with a private header and run and script with a public one in their include folders."""
        self.write("CMakeLists.txt", TOP + "add_subdirectory(layoutrt)\n")
        families = ["data", "run", "design", "script"]
        self.write("layoutrt/CMakeLists.txt",
                   "add_library(layoutrt SHARED data/links.cpp run/runs.cpp design/moves.cpp script/plays.cpp)\n"
                   "target_include_directories(layoutrt PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include " +
                   " ".join("${CMAKE_CURRENT_SOURCE_DIR}/%s/include" % f for f in families) +
                   " PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} " +
                   " ".join("${CMAKE_CURRENT_SOURCE_DIR}/%s" % f for f in families) + ")\n"
                   "target_link_libraries(layoutrt PUBLIC kelrun)\n")
        self.write("layoutrt/internal.h", "#pragma once\n")
        self.write("layoutrt/include/layoutrt/layoutrt.h", "#pragma once\n")
        self.write("layoutrt/data/dataint.h", "#pragma once\n")
        self.write("layoutrt/data/links.cpp", '#include "internal.h"\n#include "dataint.h"\n#include "layoutrt/layoutrt.h"\n')
        self.write("layoutrt/run/runint.h", "#pragma once\n")
        self.write("layoutrt/run/include/layoutrt/runmode.h", "#pragma once\n")
        self.write("layoutrt/run/runs.cpp", '#include "dataint.h"\n#include "runint.h"\n#include "layoutrt/runmode.h"\n')
        self.write("layoutrt/design/moves.cpp", '#include "runint.h"\n#include "layoutrt/runmode.h"\n')
        self.write("layoutrt/script/scriptint.h", "#pragma once\n")
        self.write("layoutrt/script/include/layoutrt/display.h", "#pragma once\n")
        self.write("layoutrt/script/plays.cpp", '#include "scriptint.h"\n#include "layoutrt/display.h"\n')

    def test_a_family_including_a_higher_familys_header_is_refused(self):
        # A private header (in the family's folder) or a public one (in its include folder) of a
        # family above, or of one beside it, is refused; the library's shared headers serve all.
        self.plant_families()
        code, out = self.check()
        self.assertEqual(0, code, out)
        cases = [
            ("layoutrt/data/links.cpp", '#include "runint.h"\n',
             "layoutrt/data/links.cpp includes the private header runint.h of run/"),
            ("layoutrt/design/moves.cpp", '#include "scriptint.h"\n',
             "layoutrt/design/moves.cpp includes the private header scriptint.h of script/"),
            ("layoutrt/data/links.cpp", '#include "layoutrt/runmode.h"\n',
             "layoutrt/data/links.cpp includes the public header layoutrt/runmode.h of run/"),
            ("layoutrt/design/moves.cpp", '#include "layoutrt/display.h"\n',
             "layoutrt/design/moves.cpp includes the public header layoutrt/display.h of script/"),
        ]
        for name, text, line in cases:
            with self.subTest(line=line):
                kept = open(os.path.join(self.src, name)).read()
                self.write(name, kept + text)
                code, out = self.check()
                self.assertEqual(1, code, out)
                self.assertIn(line, out)
                self.write(name, kept)

    def test_the_list_of_includes_up_left_only_shrinks(self):
        # An include up that the list names passes; once it is gone from the code, its line is
        # refused until it is taken off the list.
        self.plant_families()
        self.write("layoutrt/data/links.cpp", '#include "dataint.h"\n#include "layoutrt/runmode.h"\n')
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.write("tools/family-ways-left.txt", "# left\nlayoutrt data/links.cpp layoutrt/runmode.h\n")
        code, out = self.check()
        self.assertEqual(0, code, out)
        self.write("layoutrt/data/links.cpp", '#include "dataint.h"\n')
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("layoutrt/data/links.cpp no longer includes layoutrt/runmode.h", out)

    def test_the_runtime_including_the_report_engine_is_refused(self):
        # objsvc's own folder is the runtime's family, report/ the report engine's above it.
        self.write("CMakeLists.txt", TOP + "add_subdirectory(objsvc)\n")
        self.write("objsvc/CMakeLists.txt",
                   "add_library(objsvc SHARED object.cpp report/reportrun.cpp)\n"
                   "target_include_directories(objsvc PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include "
                   "${CMAKE_CURRENT_SOURCE_DIR}/report/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})\n"
                   "target_link_libraries(objsvc PUBLIC kelrun)\n")
        self.write("objsvc/internal.h", "#pragma once\n")
        self.write("objsvc/include/objsvc/objsvc.h", "#pragma once\n")
        self.write("objsvc/object.cpp", '#include "internal.h"\n#include "objsvc/objsvc.h"\n')
        self.write("objsvc/report/include/objsvc/reportdata.h", "#pragma once\n")
        self.write("objsvc/report/reportrun.cpp",
                   '#include "internal.h"\n#include "objsvc/objsvc.h"\n#include "objsvc/reportdata.h"\n')
        code, out = self.check()
        self.assertEqual(0, code, out)
        self.write("objsvc/object.cpp", '#include "internal.h"\n#include "objsvc/reportdata.h"\n')
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("objsvc/object.cpp includes the public header objsvc/reportdata.h of report/", out)

    def test_library_of_a_folder_without_a_floor_is_refused(self):
        self.write("CMakeLists.txt", TOP + "add_subdirectory(elsewhere)\n")
        self.write("elsewhere/CMakeLists.txt", "add_library(stray SHARED stray.cpp)\n")
        self.write("elsewhere/stray.cpp", "int stray() { return 0; }\n")
        code, out = self.check()
        self.assertEqual(1, code, out)
        self.assertIn("stands on no floor", out)


if __name__ == "__main__":
    unittest.main()
