#!/usr/bin/env python3
"""Assembles the corpus of real programs (their unchanged sources, compared byte for byte with
the binaries their authors built) with the options of programs.tsv, passed to the corpus
script through EXTRA_OPTS, and fails when a program listed there does not keep its result.
Skips (status 77) when the corpus is absent: it lives beside the repository, in
../shared/corpus, or where Z80MASM_CORPUS points, and is never copied into the repository.

    run_corpus_test.py --binary PATH/TO/z80masm [--table programs.tsv]
"""
import argparse
import collections
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def read_table(path):
    """{id: (result, options text)} from the table."""
    table = {}
    with open(path) as handle:
        for line in handle:
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            table[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--table", default=os.path.join(HERE, "programs.tsv"))
    options = parser.parse_args()
    corpus = os.environ.get("Z80MASM_CORPUS") or os.path.join(ROOT, "..", "shared", "corpus")
    script = os.path.join(corpus, "run_corpus.sh")
    if not os.path.isfile(script):
        print("corpus not found at %s: skipped" % corpus)
        return 77
    table = read_table(options.table)
    present = {name for name in os.listdir(corpus)
               if os.path.isfile(os.path.join(corpus, name, "meta.json"))}
    groups = collections.defaultdict(list)
    for name in sorted(present):
        groups[table.get(name, ("", ""))[1]].append(name)
    results = {}
    binary = os.path.abspath(options.binary)
    for extra, names in sorted(groups.items()):
        environment = dict(os.environ, EXTRA_OPTS=extra)
        done = subprocess.run([script, binary] + names, env=environment, stdout=subprocess.PIPE,
                              universal_newlines=True, timeout=1800)
        for line in done.stdout.splitlines():
            match = re.match(r"^(\S+)\s+(identical|differs|fails)\s", line)
            if match:
                results[match.group(1)] = (match.group(2), line.strip())
    failures = 0
    for name, (expected, extra) in sorted(table.items()):
        if name not in present:
            continue
        actual, line = results.get(name, ("missing", name + ": no result"))
        if expected == "identical" and actual != "identical":
            failures += 1
            print("FAIL %s (options '%s'): %s" % (name, extra, line))
    counts = collections.Counter(result for result, _ in results.values())
    print("%d identical, %d differ, %d fail (%d programs)" %
          (counts["identical"], counts["differs"], counts["fails"], len(results)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
