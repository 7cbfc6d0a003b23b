#!/usr/bin/env python3
"""Times commands side by side: wall time, CPU time (user + system) and peak memory per run.

usage: measure.py --runs N [--warmup N] [--env NAME VAR=VALUE ...] --json FILE
                  NAME=COMMAND [NAME=COMMAND ...]

--env adds a variable to the environment of the command called NAME.
The commands take turns run after run (A B C A B C ...), so that a change in the machine's
load falls on all of them alike. Each run's standard input is /dev/null and its standard
output is thrown away; its CPU time and peak resident memory come from the kernel's account
of the finished child (wait4), with microsecond and kilobyte resolution. A command that exits
with a status other than 0 stops the measurement with its standard error shown. The JSON file
holds, per command, the lists of wall seconds, CPU seconds and peak KB and their medians.
"""

import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def split_spec(text, settings):
    """NAME=COMMAND into (name, environment, argv), the environment with NAME's settings."""
    name, _, command = text.partition("=")
    env = dict(os.environ)
    for setting_name, assignment in settings:
        if setting_name == name:
            variable, _, value = assignment.partition("=")
            env[variable] = value
    return name, env, shlex.split(command)


def run_once(argv, env):
    started = time.perf_counter()
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout:
        child = subprocess.Popen(argv, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                 env=env)
        # The child's standard error is small (diagnostics); read it, then reap the child.
        error_text = child.stderr.read()
        child.stderr.close()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - started
    if child.returncode != 0:
        sys.stderr.write("FAILED (exit status %d): %s\n" % (child.returncode, shlex.join(argv)))
        sys.stderr.write(error_text.decode(errors="replace")[-4000:])
        sys.exit(1)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--json", required=True)
    parser.add_argument("--env", nargs=2, action="append", default=[],
                        metavar=("NAME", "VAR=VALUE"))
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [split_spec(text, args.env) for text in args.commands]
    for _ in range(args.warmup):
        for _, env, argv in commands:
            run_once(argv, env)
    samples = {name: {"wall": [], "cpu": [], "peak_kb": []} for name, _, _ in commands}
    for _ in range(args.runs):
        for name, env, argv in commands:
            wall, cpu, peak = run_once(argv, env)
            samples[name]["wall"].append(wall)
            samples[name]["cpu"].append(cpu)
            samples[name]["peak_kb"].append(peak)
    results = []
    for name, _, argv in commands:
        row = samples[name]
        results.append({"name": name, "command": shlex.join(argv),
                        "median_wall": statistics.median(row["wall"]),
                        "median_cpu": statistics.median(row["cpu"]),
                        "median_peak_kb": statistics.median(row["peak_kb"]), **row})
    with open(args.json, "w") as handle:
        json.dump({"results": results}, handle, indent=1)


if __name__ == "__main__":
    main()
