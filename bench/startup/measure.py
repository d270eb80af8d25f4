#!/usr/bin/env python3
"""Start-up benchmark: the program against the least GTK + WebKitGTK program that gives the
same boot (minimal_shell.c), against itself without its web-process extension (a copy alone in
a folder, where it finds none) and against the same boot in pywebview. Each run happens in a
private world of its own (tests/e2e/sandbox.py): Xvfb, an HTTPS remote application on a
made-up host, a fresh home.

Per run: exec to splash painted (its ink background on screen), exec to main revealed (the
remote page's colour on screen) less the 3200 + 780 ms that the boot waits on purpose, and
the PSS of the process and all its descendants (the web engine's processes) 2 s after the
reveal, of its web processes alone and of the UI process alone, and the UI process's PSS per
mapped file. --before runs an earlier build of the program beside it in the same rounds.

    measure.py --program P --minimal M --watch W --splash SPLASH_HTML --runs N
               [--before P0] [--subjects program,before,minimal]"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import harness  # noqa: E402
import remote_app  # noqa: E402
import sandbox  # noqa: E402
from xdisplay import SCREEN_SIZE as SCREEN  # noqa: E402

APP_URL = "https://app.corvel.test/"
FIXED_WAITS_MS = 3200 + 780
BLUE = "2347A0"
INK = "0B0B0C"
PAGE = (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>app</title></head>"
        f"<body style='margin:0;height:100vh;background:#{BLUE}'></body></html>").encode()


def centred_corner(size, inset=10):
    return ((SCREEN[0] - size[0]) // 2 + inset, (SCREEN[1] - size[1]) // 2 + inset)


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory_kib(pid):
    """(PSS, USS) of one process: its share of every page it maps, and its pages alone.
    PSS moves with whatever else on the machine maps the same libraries; USS does not."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if rest.strip().endswith("kB"):
                    fields[name] = int(rest.split()[0])
    except OSError:
        pass
    return fields.get("Pss", 0), fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)


def mapping_name(line):
    """The file a mapping shows, by its base name; every mapping without a file is "anonymous"."""
    parts = line.split(None, 5)
    path = parts[5].strip() if len(parts) > 5 else ""
    if not path.startswith("/"):
        return "anonymous"
    return os.path.basename(path.removesuffix(" (deleted)"))


def mappings_kib(pid):
    """PSS per mapped file of one process, and "anonymous" for the heap, stacks and the rest."""
    totals, name = {}, None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                if line[0] in "0123456789abcdef" and "-" in line.split(None, 1)[0]:
                    name = mapping_name(line)
                elif line.startswith("Pss:") and name:
                    totals[name] = totals.get(name, 0) + int(line.split()[1])
    except OSError:
        pass
    return totals


def measure(args, command):
    settings = harness.Settings(command[0], args.out, APP_URL, "corvel.test",
                                "corvel://shell.localhost")
    with harness.World(settings, "run") as world:
        world.serve(lambda r: remote_app.Response(PAGE) if r.route == "/" else None)
        points = [*centred_corner(harness.SPLASH_SIZE), INK, *centred_corner(harness.MAIN_SIZE),
                  BLUE]
        watch = subprocess.Popen([args.watch, "30", *map(str, points)],
                                 env=world.environment(), stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)
        proc, started = world.launch(command[1:], program=command[0])
        out, _ = watch.communicate(timeout=40)
        times = [float(line.split()[2]) for line in out.splitlines()]
        if len(times) != 2:
            raise RuntimeError(f"{command[0]}: the paints were not seen; see {world.dir}")
        time.sleep(2)
        tree = {pid: memory_kib(pid) for pid in descendants(proc.pid)}
        ui_mappings = mappings_kib(proc.pid)
        shutil.copy(f"/proc/{proc.pid}/smaps", os.path.join(world.dir, "ui-smaps.txt"))
        with open(os.path.join(world.dir, "ui-threads.txt"), "w") as f:
            f.writelines(f"{comm(f'{proc.pid}/task/{tid}')}\n"
                         for tid in os.listdir(f"/proc/{proc.pid}/task"))
        print(" ".join(f"{comm(pid)}={pss // 1024}" for pid, (pss, _) in tree.items()),
              file=sys.stderr)
        web = [pss for pid, (pss, _) in tree.items() if comm(pid).startswith("WebKitWebProces")]
        return {"splash_ms": (times[0] - started) * 1000,
                "reveal_overhead_ms": (times[1] - started) * 1000 - FIXED_WAITS_MS,
                "pss_mib": sum(pss for pss, _ in tree.values()) / 1024,
                "uss_mib": sum(uss for _, uss in tree.values()) / 1024,
                "web_pss_mib": sum(web) / 1024,
                "ui_pss_mib": tree[proc.pid][0] / 1024,
                "ui_uss_mib": tree[proc.pid][1] / 1024,
                "ui_mappings_kib": ui_mappings}


SUBJECTS = ("program", "before", "no-extension", "minimal", "pywebview")


def copy_without_extension(args):
    """The program alone in a folder of its own: it finds no web-process extension there and
    runs as it did before it had one (the UI process's decision only)."""
    path = os.path.join(args.out, "no-extension", os.path.basename(args.program))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy2(args.program, path)
    return path


def command_for(args, subject):
    return {"program": [args.program],
            "before": [args.before],
            "no-extension": [os.path.join(args.out, "no-extension",
                                          os.path.basename(args.program))],
            "minimal": [args.minimal, args.splash, APP_URL],
            "pywebview": ["/usr/bin/python3", os.path.join(HERE, "pywebview_shell.py"),
                          args.splash, APP_URL]}[subject]


def parse():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--minimal", "--watch", "--splash", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("--before", help="an earlier build of the program, run beside it")
    parser.add_argument("--subjects", default="program,before,no-extension,minimal,pywebview",
                        help="which of the subjects run, in this order each round")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--one", choices=SUBJECTS)
    args = parser.parse_args()
    args.subjects = [s for s in args.subjects.split(",") if s != "before" or args.before]
    return args


COLUMNS = (("splash_ms", "splash painted, ms from exec", "{:.0f}"),
           ("reveal_overhead_ms", "main revealed, ms from exec less 3980", "{:.0f}"),
           ("pss_mib", "PSS after reveal, MiB", "{:.1f}"),
           ("uss_mib", "USS after reveal, MiB", "{:.1f}"),
           ("web_pss_mib", "web processes' PSS, MiB", "{:.1f}"),
           ("ui_pss_mib", "UI process's PSS, MiB", "{:.1f}"),
           ("ui_uss_mib", "UI process's USS, MiB", "{:.1f}"))


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def mapping_table(results, floor_kib=32):
    """Median PSS per mapped file of the UI process, where a subject differs from the minimal
    program's by at least floor_kib."""
    names = sorted({n for runs in results.values() for r in runs for n in r["ui_mappings_kib"]})
    medians = {n: {s: statistics.median(r["ui_mappings_kib"].get(n, 0) for r in runs)
                   for s, runs in results.items()} for n in names}
    base = "minimal" if "minimal" in results else next(iter(results))
    shown = [n for n in names
             if any(abs(m - medians[n][base]) >= floor_kib for m in medians[n].values())]
    print(f"\nUI process's PSS per mapping, KiB (medians; rows that differ from {base} by "
          f"{floor_kib} or more)")
    print(f"{'':40}" + "".join(f"{s:>14}" for s in results))
    for n in sorted(shown, key=lambda n: medians[n][base] - max(medians[n].values())):
        print(f"{n[:39]:40}" + "".join(f"{medians[n][s]:>14.0f}" for s in results))


def report(results):
    print("medians of", len(next(iter(results.values()))), "runs")
    print(f"{'':40}" + "".join(f"{s:>14}" for s in results))
    for key, title, form in COLUMNS:
        print(f"{title:40}" + "".join(f"{form.format(median(r, key)):>14}"
                                      for r in results.values()))
    if "minimal" in results:
        for s in results:
            ratios = [f"{title.split(',')[0]} "
                      f"{median(results[s], key) / median(results['minimal'], key):.3f}"
                      for key, title, _ in COLUMNS]
            print(f"{s} / minimal: " + ", ".join(ratios))
    mapping_table(results)
    for against in ("minimal", "no-extension", "before"):
        if against not in results or "program" not in results:
            continue
        for key, title, _ in COLUMNS:
            ours, base = median(results["program"], key), median(results[against], key)
            print(f"program against {against}, {title}: {ours - base:+.1f} "
                  f"({100 * (ours - base) / base:+.1f} %)")


def main():
    args = parse()
    if args.one:
        sandbox.enter_namespaces()
        print(json.dumps(measure(args, command_for(args, args.one))))
        return
    copy_without_extension(args)
    results = {subject: [] for subject in args.subjects}
    for run in range(args.runs):
        for subject in args.subjects:
            out = subprocess.run([sys.executable, os.path.abspath(__file__), *sys.argv[1:],
                                  "--one", subject], capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit(f"{subject} run {run + 1} failed:\n{out.stdout}{out.stderr}")
            results[subject].append(json.loads(out.stdout.splitlines()[-1]))
            figures = {k: round(v, 1) for k, v in results[subject][-1].items()
                       if k != "ui_mappings_kib"}
            print(f"run {run + 1} {subject}: {figures} {out.stderr.strip()}", file=sys.stderr)
    report(results)


if __name__ == "__main__":
    main()
