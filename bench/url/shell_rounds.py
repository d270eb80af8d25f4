#!/usr/bin/env python3
"""Our parser against ada (Node's URL) on the shell-style set, in interleaved rounds: each
round runs one of them and then the other (the order alternates), so that both see the same
load. First checks that both give the same href for every input.

    shell_rounds.py --bench SHELL_SET_BENCH --out DIR [--rounds N]"""

import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import shell_set  # noqa: E402


def run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def one_round(command):
    figures = {}
    for line in run(command).splitlines():
        task, name, ns = line.split()
        figures[(task, name)] = float(ns)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    set_path = os.path.join(args.out, "shell_set.json")
    shell_set.write(set_path)
    commands = {"ours": [args.bench, set_path],
                "ada": ["node", os.path.join(HERE, "shell_set_ada.mjs"), set_path]}
    hrefs = {who: run([*command, "--hrefs"]).splitlines() for who, command in commands.items()}
    differ = [(a, b) for a, b in zip(hrefs["ours"], hrefs["ada"]) if a != b]
    if differ or len(hrefs["ours"]) != len(hrefs["ada"]):
        sys.exit(f"ours and ada differ on {len(differ)} inputs, first: {differ[:3]}")
    rounds = {"ours": [], "ada": []}
    for r in range(args.rounds):
        order = ("ours", "ada") if r % 2 == 0 else ("ada", "ours")
        for who in order:
            rounds[who].append(one_round(commands[who]))
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"shell-style set, {args.rounds} interleaved rounds, CPU ns per URL (medians), "
          f"load average {load}; {len(hrefs['ours'])} inputs, same hrefs")
    print(f"{'':18}{'ours':>8}{'ada':>8}{'ada/ours':>10}  rounds ours ahead")
    for key in rounds["ours"][0]:
        ours = [f[key] for f in rounds["ours"]]
        ada = [f[key] for f in rounds["ada"]]
        ahead = sum(o < a for o, a in zip(ours, ada))
        mo, ma = statistics.median(ours), statistics.median(ada)
        print(f"{key[0] + ' ' + key[1]:18}{mo:8.0f}{ma:8.0f}{ma / mo:10.2f}  "
              f"{ahead} of {args.rounds}")


if __name__ == "__main__":
    main()
