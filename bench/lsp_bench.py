#!/usr/bin/env python3
"""Latency and memory of the editor server (z80masm --lsp), driven through its pipes.

Writes a 10,000-line program that uses a MACLIB library and an INCLUDE file, opens it, and
sends a stream of edits (one line changed each, as typing does), waiting after each for the
publishDiagnostics of its version: the time from the didChange written to the diagnostics read
is the latency. A burst of edits written at once shows the coalescing (one assembly for the
burst). --memory-edits N sends N more edits and samples the server's resident size.

    bench/lsp_bench.py --binary build/z80masm [--edits 300] [--memory-edits 10000]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsp"))
from lspclient import Client, uri_of  # noqa: E402

LIBRARY = """; Macros of the benchmark program.
SAVE    MACRO   R1,R2
; Pushes two register pairs.
        PUSH    &R1
        PUSH    &R2
        ENDM
RESTORE MACRO   R1,R2
        POP     &R2
        POP     &R1
        ENDM
FILL    MACRO   ADDR,N,V
        LOCAL   AGAIN
        LD      HL,&ADDR
        LD      B,&N
AGAIN:  LD      (HL),&V
        INC     HL
        DJNZ    AGAIN
        ENDM
"""


def write_program(folder, lines):
    with open(os.path.join(folder, "BENCH.LIB"), "w") as library:
        library.write(LIBRARY)
    with open(os.path.join(folder, "defs.inc"), "w") as defs:
        for index in range(200):
            defs.write("K%d      EQU     %d\n" % (index, index))
    body = ["; The benchmark program of the editor server.", "        MACLIB  BENCH",
            "        INCLUDE defs.inc", "        ORG     100H"]
    index = 0
    while len(body) < lines - 1:
        kind = index % 10
        if kind == 0:
            body.append("P%d:     LD      A,K%d         ; block %d" % (index, index % 200, index))
        elif kind == 1:
            body.append("        SAVE    BC,DE")
        elif kind == 2:
            body.append("        ADD     A,(IX+%d)" % (index % 100))
        elif kind == 3:
            body.append("        JR      NZ,P%d" % (index - 3))
        elif kind == 4:
            body.append("        RESTORE BC,DE")
        elif kind == 5:
            body.append("        LD      HL,P%d+K%d" % (index - 5, index % 200))
        elif kind == 6:
            body.append("        CALL    P%d" % (index - 6))
        elif kind == 7:
            body.append("        DB      1,2,3,'text'")
        elif kind == 8:
            body.append("        AND     0FH")
        else:
            body.append("        DJNZ    P%d" % (index - 9))
        index += 1
        # Stay within 64 KB of code: a new origin every 2,000 statements.
        if index % 2000 == 0:
            body.append("        ORG     0%XH" % (0x100 + (index // 2000) * 0x3000))
    body.append("        END")
    text = "\n".join(body) + "\n"
    with open(os.path.join(folder, "bench.asm"), "w") as source:
        source.write(text)
    return text


def cpu_ms(pid):
    """User and system CPU time of a process so far, in milliseconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--edits", type=int, default=300)
    parser.add_argument("--burst", type=int, default=50)
    parser.add_argument("--memory-edits", type=int, default=0)
    arguments = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="z80lspbench")
    try:
        text = write_program(folder, arguments.lines)
        path = os.path.join(folder, "bench.asm")
        uri = uri_of(path)
        lines = text.split("\n")
        edit_line = len(lines) // 2
        while not lines[edit_line].startswith("        AND"):
            edit_line += 1
        client = Client(os.path.abspath(arguments.binary), cwd=folder)
        client.initialize(folder)
        started = time.monotonic()
        client.open(path, text)
        _, published = client.wait_diagnostics(uri, timeout=60)
        print("program: %d lines (+%d in the library and the include file), first assembly "
              "%.1f ms, %d diagnostics" % (len(lines) - 1, LIBRARY.count("\n") + 200,
                                           (time.monotonic() - started) * 1000,
                                           len(published["diagnostics"])))
        if published["diagnostics"]:
            print("  first:", published["diagnostics"][0]["message"])

        def edit(version, value):
            """One incremental edit of the operand on `edit_line`; returns when it was sent."""
            new = "        AND     %02XH" % (value % 256)
            if value % 7 == 0:
                new = "        AND     UNDEFINED%d" % value  # an error comes and goes
            client.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {"start": {"line": edit_line, "character": 0},
                                              "end": {"line": edit_line + 1, "character": 0}},
                                    "text": new + "\n"}]})
            return time.monotonic()

        version = 1
        latencies = []
        cpu_before = cpu_ms(client.process.pid)
        for step in range(arguments.edits):
            version += 1
            sent = edit(version, step)
            arrived, _ = client.wait_diagnostics(uri, version=version, timeout=30)
            latencies.append((arrived - sent) * 1000)
        print("latency didChange -> publishDiagnostics over %d edits: p50 %.1f ms, p95 %.1f ms, "
              "max %.1f ms" % (len(latencies), statistics.median(latencies),
                               percentile(latencies, 0.95), max(latencies)))
        print("server CPU per edit: %.1f ms (load average %.1f)"
              % ((cpu_ms(client.process.pid) - cpu_before) / len(latencies), os.getloadavg()[0]))

        # A hover right after an edit: the assembly and the run's query made for it.
        hover_times = []
        hover_line = next(i for i, line in enumerate(lines) if line.startswith("P10:"))
        for step in range(20):
            version += 1
            sent = edit(version, step)
            reply = client.request("textDocument/hover", {
                "textDocument": {"uri": uri},
                "position": {"line": hover_line + 5, "character": 20}})
            hover_times.append((time.monotonic() - sent) * 1000)
            assert "result" in reply, reply
        print("edit then hover (assembly and query): p50 %.1f ms, max %.1f ms"
              % (statistics.median(hover_times), max(hover_times)))

        # A burst: all edits written before the first reply is read.
        client.notifications.clear()
        first = version + 1
        sent = None
        for step in range(arguments.burst):
            version += 1
            stamp = edit(version, 1000 + step)
            sent = sent or stamp
        arrived, _ = client.wait_diagnostics(uri, version=version, timeout=60)
        time.sleep(0.2)
        while not client.messages.empty():
            client.receive()
        publications = [message for _, message in client.notifications
                        if message.get("method") == "textDocument/publishDiagnostics"
                        and message["params"].get("version", 0) >= first]
        print("burst of %d edits: newest diagnostics %.1f ms after the first edit was sent, "
              "%d publications (assemblies) for the burst"
              % (arguments.burst, (arrived - sent) * 1000, len(publications) + 1))

        if arguments.memory_edits:
            samples = []
            step_size = max(1, arguments.memory_edits // 20)
            for step in range(arguments.memory_edits):
                version += 1
                edit(version, step)
                client.wait_diagnostics(uri, version=version, timeout=30)
                if step % step_size == 0 or step == arguments.memory_edits - 1:
                    samples.append((step, client.rss_kib()))
            print("resident size over %d edits (KiB at edit): %s" % (
                arguments.memory_edits, ", ".join("%d@%d" % (kib, step) for step, kib in samples)))
            print("  first sample %d KiB, last %d KiB, largest %d KiB"
                  % (samples[0][1], samples[-1][1], max(kib for _, kib in samples)))
        client.close()
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
