#!/usr/bin/env python3
"""Writes the list of the program's functions that run from exec until 2 s after the reveal,
as the linker's section names (.text.<symbol>), for the section ordering file that lays them
out together (cmake/ExecutableLayout.cmake). The program runs once under valgrind's callgrind
in the start-up benchmark's private world, with the boot's remote page.

    boot_functions.py --program P --out DIR --order FILE [--seconds S]"""

import argparse
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import harness  # noqa: E402
import remote_app  # noqa: E402
import sandbox  # noqa: E402
from measure import APP_URL, PAGE  # noqa: E402


def run_under_callgrind(args, profile):
    """Returns the profile of the program's own process: its forks write profiles of their own."""
    wrapper = os.path.join(args.out, "callgrind-program")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec valgrind --tool=callgrind --demangle=no --compress-strings=no "
                f"--callgrind-out-file={profile}.%p {os.path.abspath(args.program)} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    settings = harness.Settings(args.program, args.out, APP_URL, "corvel.test",
                                "corvel://shell.localhost")
    with harness.World(settings, "boot-functions") as world:
        world.serve(lambda r: remote_app.Response(PAGE) if r.route == "/" else None)
        proc, _ = world.launch(program=wrapper)
        time.sleep(args.seconds)
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(timeout=120)
    return f"{profile}.{proc.pid}"


def functions_of(profile, program):
    """The functions callgrind saw run in the program's own file, in its order."""
    names, current = [], None
    with open(profile) as f:
        for line in f:
            if line.startswith("ob="):
                current = line[3:].strip()
            elif line.startswith("fn=") and current == program:
                # "'2" marks a recursion level; unnamed code ("0x...", "(below main)") has no section.
                name = line[3:].strip().split("'")[0]
                if name[:1] not in ("0", "("):
                    names.append(name)
    return list(dict.fromkeys(names))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--order", required=True)
    parser.add_argument("--seconds", type=float, default=90)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    profile = os.path.join(args.out, "boot.callgrind")
    sandbox.enter_namespaces()
    names = functions_of(run_under_callgrind(args, profile), os.path.realpath(args.program))
    if not any(n.startswith("_Z11finish_boot") for n in names):
        sys.exit(f"the boot did not finish under callgrind in {args.seconds} s; try --seconds")
    with open(args.order, "w") as f:
        f.writelines(f".text.{name}\n" for name in names)
    print(f"{len(names)} functions written to {args.order}")


if __name__ == "__main__":
    main()
