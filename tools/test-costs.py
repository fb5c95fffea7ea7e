#!/usr/bin/env python3
"""Writes the measured time of each ctest entry to cmake/test-costs.txt, from the cost data a
ctest run leaves (build/Testing/Temporary/CTestCostData.txt). The build gives each entry its
time as its COST (cmake/VrTargets.cmake), so that a run without cost data of its own, as in a
fresh clone, still starts the longest entries first and no long one is left to end alone.

The entries of the run replace their lines; the other lines stay, so a run of a few entries
(ctest -R) updates only theirs. An entry that a run did not time (its time is 0) keeps its line.
With --replace (after a run of every entry) the file holds the run's entries only, so entries
that are gone, or that became one entry a suite, leave it. Measure on the machine the schedule is for (two cores, ctest's usual -j): the
order matters, not the seconds.

    tools/test-costs.py [--replace] [COSTDATA] [OUT]
                                           defaults: build/Testing/Temporary/CTestCostData.txt,
                                           cmake/test-costs.txt
    tools/test-costs.py --self-test         checks the reading and the merge

Answers 0 when the file is written, 1 with a message when the cost data cannot be read."""

import os
import sys
import tempfile

HEADER = """# The time of each ctest entry in seconds, as measured on two cores: its COST, read by
# cmake/VrTargets.cmake so that ctest starts the longest entries first. Written by
# tools/test-costs.py from a run's build/Testing/Temporary/CTestCostData.txt; not edited by hand.
"""


def read_cost_data(path):
    """{entry: seconds} of a ctest cost data file: "<name> <runs> <average seconds>" lines up to a
    line "---" (the failed entries follow it). An entry not timed has 0 seconds."""
    costs = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line == "---":
                break
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3:
                raise ValueError(f"{path}:{number}: not '<name> <runs> <seconds>': {line}")
            try:
                costs[parts[0]] = float(parts[2])
            except ValueError:
                raise ValueError(f"{path}:{number}: not a time: {parts[2]}") from None
    return costs


def read_costs(path):
    """{entry: seconds} of a test-costs file; {} when there is none."""
    costs = {}
    if not os.path.exists(path):
        return costs
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and not line.startswith("#"):
                costs[parts[0]] = float(parts[1])
    return costs


def write_costs(path, costs):
    lines = [f"{name} {seconds:.2f}\n" for name, seconds in sorted(costs.items())]
    with open(path, "w", encoding="utf-8") as f:
        f.write(HEADER + "".join(lines))


def update(cost_data, out, replace=False):
    old = read_costs(out)
    measured = read_cost_data(cost_data)
    costs = {} if replace else dict(old)
    for name, seconds in measured.items():
        if seconds > 0:
            costs[name] = seconds
        elif name in old:
            costs[name] = old[name]
    write_costs(out, costs)
    return len(costs)


def self_test():
    with tempfile.TemporaryDirectory() as d:
        data = os.path.join(d, "CTestCostData.txt")
        out = os.path.join(d, "test-costs.txt")
        with open(out, "w") as f:
            f.write(HEADER + "kept 3.0\nzqe_tests 50.0\n")
        with open(data, "w") as f:
            f.write("zqe_tests 4 71.8551\nfailed_once 2 0\nzqe_tests.Cursor 1 0.04\n---\nfailed_once\n")
        assert update(data, out) == 3
        assert read_costs(out) == {"kept": 3.0, "zqe_tests": 71.86, "zqe_tests.Cursor": 0.04}, read_costs(out)
        with open(out, "w") as f:
            f.write(HEADER + "gone 3.0\nfailed_once 9.5\n")
        assert update(data, out, replace=True) == 3
        assert read_costs(out) == {"failed_once": 9.5, "zqe_tests": 71.86, "zqe_tests.Cursor": 0.04}, read_costs(out)
        with open(out) as f:
            assert f.read().startswith("# The time"), "header"
        with open(data, "w") as f:
            f.write("zqe_tests 4\n")
        try:
            read_cost_data(data)
            raise AssertionError("a short line is read")
        except ValueError:
            pass
    print("test-costs self-test: ok")
    return 0


def main(argv):
    if argv[1:2] == ["--self-test"]:
        return self_test()
    args = argv[1:]
    replace = "--replace" in args
    args = [a for a in args if a != "--replace"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cost_data = args[0] if args else os.path.join(root, "build/Testing/Temporary/CTestCostData.txt")
    out = args[1] if len(args) > 1 else os.path.join(root, "cmake/test-costs.txt")
    try:
        count = update(cost_data, out, replace)
    except (OSError, ValueError) as e:
        print(f"test-costs: {e}", file=sys.stderr)
        return 1
    print(f"{out}: {count} entries")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
