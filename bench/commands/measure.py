#!/usr/bin/env python3
"""The channel's round trip: the commands probe program's local page calls a granted query
(app.version) RUNS times, one after another, and reports the median, the 99th percentile and
the mean;
beside it the bare script-message-handler round trip of a plain web view. Runs inside the
end-to-end sandbox (private namespaces, Xvfb, the test's HTTPS application).

    measure.py --probe PROGRAM --bare BARE_HANDLER --runs N --out DIR --remote-app-url URL ...
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))

import harness  # noqa: E402
import pages  # noqa: E402
import sandbox  # noqa: E402

RUNS = int(os.environ.get("RUNS", "1000"))


def channel(world):
    local = world.settings.local_origin
    world.serve(pages.routes_for(world.settings.app_host, {
        "/": pages.index(pages.navigate_script(f"{local}/commands-probe.html?bench={RUNS}"))}))
    world.launch(program=world.settings.commands_probe)
    seen = world.log.wait_for(lambda r: r.route == "/report" and r.query.get("where") == "bench",
                              120)
    harness.check(seen, "the probe page reported no measurement")
    return tuple(float(seen.query[k]) for k in ("median", "p99", "mean"))


def bare(world, program):
    out = subprocess.run([program, str(RUNS)], env=world.environment(), capture_output=True,
                         text=True, timeout=120, check=True)
    return tuple(float(v) for v in out.stdout.split())


def main():
    sandbox.enter_namespaces()
    bare_program = sys.argv[sys.argv.index("--bare") + 1]
    settings, _ = harness.settings_from_command_line()
    with harness.World(settings, "bench-commands") as world:
        ours = channel(world)
        yardstick = bare(world, bare_program)
    # The engine gives pages a clock of 1 ms steps: the median and p99 come in whole
    # milliseconds, the mean (the whole run's time over the calls) is finer.
    print(f"round trip of {RUNS} calls, one after another (ms)")
    print(f"{'':32} {'median':>8} {'p99':>8} {'mean':>8}")
    for name, row in (("channel (access-checked)", ours), ("bare script message handler", yardstick)):
        print(f"{name:32} {row[0]:8.3f} {row[1]:8.3f} {row[2]:8.3f}")


if __name__ == "__main__":
    main()
