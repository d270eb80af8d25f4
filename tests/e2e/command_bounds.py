#!/usr/bin/env python3
"""End-to-end test of hostile command arguments: a local probe page in "main" sends a 59-byte
PNG that announces 60000 x 60000 pixels, then a granted query; the image is refused at once,
the query answers, and the UI process never grows past a generous bound.

    command_bounds.py CASE --program PATH --commands-probe PATH --out DIR ...
"""

import base64
import os
import urllib.parse

import harness
import pages
from harness import check

BOMB = os.path.join(os.path.dirname(__file__), "..", "fixtures", "images",
                    "bomb-60000x60000.png")
# Generous: decoding the image would take gigabytes and minutes; the speed is the benchmark's.
REPORT_TIMEOUT_S = 60
ANSWER_LIMIT_MS = 10000
PEAK_LIMIT_KIB = 1536 * 1024


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def image_bomb_then_query(world):
    check(world.settings.commands_probe, "no commands probe program given (--commands-probe)")
    local = world.settings.local_origin
    with open(BOMB, "rb") as f:
        bomb = urllib.parse.quote(base64.b64encode(f.read()).decode())
    probe = f"{local}/bounds-probe.html?bomb={bomb}"
    world.serve(pages.routes_for(world.settings.app_host,
                                 {"/": pages.index(pages.navigate_script(probe))}))
    proc, _ = world.launch(program=world.settings.commands_probe)
    seen = world.log.wait_for(lambda r: r.route == "/report" and r.query.get("where") == "bounds",
                              REPORT_TIMEOUT_S)
    check(seen, f"the probe page did not report within {REPORT_TIMEOUT_S} s")
    q = seen.query
    check(q["bomb"].startswith("refused:image of 60000 x 60000 pixels is over the limit"),
          f"the image was not refused: {q['bomb']}")
    check(q["title"].startswith("ok:"), f"the query after it did not answer: {q['title']}")
    check(q["wrap"].startswith("refused:image of 4294967296 x 4294967296 pixels"),
          f"a wrapping size was not refused: {q['wrap']}")
    took = float(q["title_ms"])
    check(took < ANSWER_LIMIT_MS, f"image and query took {took:.0f} ms")
    check(proc.poll() is None, "the program ended")
    peak = peak_kib(proc.pid)
    check(0 < peak < PEAK_LIMIT_KIB, f"the UI process peaked at {peak // 1024} MiB")
    print(f"refused in {float(q['bomb_ms']):.0f} ms, query answered at {took:.0f} ms, "
          f"UI process peak {peak // 1024} MiB")


CASES = {"image_bomb_then_query": image_bomb_then_query}


if __name__ == "__main__":
    harness.run_cases(CASES)
