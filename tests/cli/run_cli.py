#!/usr/bin/env python3
"""Runs the program as a command: options, exit statuses, terminals, pipes, signals and memory.

Each case assembles small sources in a scratch folder through the real binary and checks what
a user of the command sees: the files written, the exit status, stdout and stderr. `--list`
prints the case names (CTest registers one test per case), `--case NAME` runs one, and without
either every case runs.
"""
import argparse
import os
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

PROGRAM = """; a small program with code, data and a forward reference
        ORG 100H
START:  LD HL,MESSAGE
        CALL 5
        JP 0
MESSAGE: DB 'HELLO$'
        END
"""

WITH_ERROR = """; one undefined name
        ORG 100H
        LD A,UNDEFINED
        END
"""

LIMIT = 20  # seconds any single run may take


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Work:
    """A scratch folder holding the sources of one case."""

    def __init__(self, binary, failing_malloc, build_dir, cpm_run):
        self.binary = binary
        self.cpm_run = cpm_run
        self.failing_malloc = failing_malloc
        self.build_dir = build_dir
        self.path = tempfile.mkdtemp(prefix="z80masm-cli-")

    def write(self, name, text):
        with open(os.path.join(self.path, name), "w", newline="\n") as handle:
            handle.write(text)

    def read(self, name):
        try:
            with open(os.path.join(self.path, name), "rb") as handle:
                return handle.read()
        except FileNotFoundError:
            return None

    def exists(self, name):
        return os.path.exists(os.path.join(self.path, name))

    def files(self):
        return sorted(os.listdir(self.path))

    def run(self, *args, stdin=subprocess.DEVNULL, env=None, preexec=None):
        done = subprocess.run([self.binary] + list(args), cwd=self.path, stdin=stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT,
                              env=env, preexec_fn=preexec)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def reference_hex(work):
    """The HEX file of PROGRAM as a plain run writes it."""
    work.write("ref.asm", PROGRAM)
    status, _, _ = work.run("ref.asm")
    check(status == 0, "the reference run failed")
    data = work.read("ref.hex")
    for name in ("ref.asm", "ref.hex", "ref.txt"):
        os.remove(os.path.join(work.path, name))
    return data


def case_help(work):
    status, out, err = work.run("--help")
    check(status == 0 and err == "", "--help: status %d, stderr %r" % (status, err))
    check(out.startswith("Usage: z80masm [OPTION]... SOURCE\n"), "--help: " + out[:80])
    for option in ("--hex", "--listing", "--no-listing", "--quiet", "--version"):
        check(option in out, "--help does not mention " + option)
    status, short, _ = work.run("x.asm", "-h")
    check(status == 0 and short == out, "-h after a source differs from --help")
    check(work.files() == [], "--help wrote files: %s" % work.files())
    # Text that cannot be written is a failure, said on stderr.
    for option in ("--help", "--version"):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([work.binary, option], stdout=full, stderr=subprocess.PIPE,
                                  timeout=LIMIT)
        check(done.returncode == 1 and b"cannot write" in done.stderr,
              "%s >/dev/full: status %d, stderr %r" % (option, done.returncode, done.stderr))


def version(work):
    status, out, err = work.run("--version")
    check(status == 0 and err == "", "--version: status %d, stderr %r" % (status, err))
    found = re.fullmatch(r"z80masm (\d+\.\d+)\n", out)
    check(found, "--version printed %r" % out)
    return found.group(1)


def case_version(work):
    """--version prints the number the interactive banner shows."""
    number = version(work)
    status, out, _ = run_on_terminal(work, [], keys=b"none.asm", keys_after=b"Please drop",
                                     answer_after=b"Press a key")
    check("Assembler.  Ver %s Sep 2022" % number in out, "the banner shows another version: %r"
          % out[:300])


def case_no_source_off_terminal(work):
    """Without a source and with no terminal to type one on (a pipe, a file, /dev/null): a
    usage error, nothing read or written."""
    work.write("prog.asm", PROGRAM)
    for stdin in (subprocess.DEVNULL, b"prog.asm\n"):
        if isinstance(stdin, bytes):
            done = subprocess.run([work.binary, "-q"], cwd=work.path, input=stdin,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=LIMIT)
            status, out, err = done.returncode, done.stdout.decode(), done.stderr.decode()
        else:
            status, out, err = work.run(stdin=stdin)
        check(status == 2 and out == "", "status %d, stdout %r" % (status, out))
        check(err == "z80masm: no source given (see 'z80masm --help')\n", "stderr %r" % err)
        check(work.files() == ["prog.asm"], "files written: %s" % work.files())


def case_usage_errors(work):
    """Each wrong command line: one line on stderr naming the problem, status 2, nothing read
    or written (the named source exists and would assemble)."""
    work.write("x.asm", PROGRAM)
    work.write("y.asm", PROGRAM)
    for args, text in [
        (["--frobnicate", "x.asm"], "unknown option '--frobnicate'"),
        (["x.asm", "-Z"], "unknown option '-Z'"),
        (["x.asm", "-o"], "option '-o' needs a value"),
        (["x.asm", "y.asm"], "only one source file"),
        (["--no-listing", "-l", "x.lst", "x.asm"], "exclude each other"),
        # A value must not be empty.
        (["-o", "", "x.asm"], "option '-o' needs a value, not an empty one"),
        (["--hex=", "x.asm"], "option '--hex' needs a value, not an empty one"),
        (["-b", "", "x.asm"], "option '-b' needs a value"),
        (["-l", "", "x.asm"], "option '-l' needs a value"),
        (["-I", "", "x.asm"], "option '-I' needs a value"),
        (["--MD=", "x.asm"], "option '--MD' needs a value"),
        (["-D", "", "x.asm"], "option '-D' needs a value"),
        # A -D name must be free and its value one complete expression.
        (["-DEND", "x.asm"], "-D 'END' is a word of the language"),
        (["-DEND=1", "x.asm"], "-D 'END' is a word of the language"),
        (["-DIF=1", "x.asm"], "-D 'IF' is a word of the language"),
        (["-Dhl", "x.asm"], "-D 'hl' is a word of the language"),
        (["-DNZ=2", "x.asm"], "-D 'NZ' is a word of the language"),
        (["-DHIGH", "x.asm"], "-D 'HIGH' is a word of the language"),
        (["-DLDIR", "x.asm"], "-D 'LDIR' is a word of the language"),
        (["-D1BAD", "x.asm"], "-D '1BAD' is not a symbol name"),
        (["-DX=1;junk", "x.asm"], "the value '1;junk' is not one complete expression"),
        (["-DX=1!NOP", "x.asm"], "the value '1!NOP' is not one complete expression"),
        (["-DX='AB", "x.asm"], "is not one complete expression"),
        (["-DX=1 2", "x.asm"], "the value '1 2' cannot be evaluated"),
        (["-DX=(1", "x.asm"], "the value '(1' cannot be evaluated"),
        (["-DX=LATER", "x.asm"], "undefined symbol 'LATER'"),
        # Two outputs on one file, by the option's path or the default one.
        (["-o", "x.txt", "x.asm"], "-o/--hex and the default listing name the same file"),
        (["-b", "x.hex", "x.asm"], "the default HEX file and -b/--bin name the same file"),
        (["-o", "z", "-b", "z", "x.asm"], "-o/--hex and -b/--bin name the same file 'z'"),
        (["-s", "z", "--MD", "z", "x.asm"], "-s/--sym and --MD name the same file 'z'"),
        (["-l", "z", "-s", "./z", "x.asm"], "-l/--listing and -s/--sym name the same file"),
    ]:
        status, out, err = work.run(*args)
        check(status == 2, "%s: status %d" % (args, status))
        check(out == "", "%s: stdout %r" % (args, out))
        check(err.count("\n") == 1 and err.startswith("z80masm: ") and text in err,
              "%s: stderr %r" % (args, err))
        check(work.files() == ["x.asm", "y.asm"], "%s wrote %s" % (args, work.files()))


def case_output_paths(work):
    """-o and -l choose the paths (in other folders too) and no default file is written;
    the bytes are those of a plain run. The long forms with '=' and the source first."""
    expected = reference_hex(work)
    work.write("prog.asm", PROGRAM)
    os.mkdir(os.path.join(work.path, "out"))
    for args in (["-o", "out/a.hex", "-l", "out/a.lst", "prog.asm"],
                 ["prog.asm", "--hex=out/a.hex", "--listing=out/a.lst"],
                 ["-oout/a.hex", "--listing", "out/a.lst", "prog.asm"]):
        status, _, err = work.run(*args)
        check(status == 0 and err == "", "%s: status %d, stderr %r" % (args, status, err))
        check(work.read("out/a.hex") == expected, "%s: the HEX file differs" % args)
        listing = work.read("out/a.lst") or b""
        check(b"START" in listing and b"MESSAGE" in listing,
              "%s: the listing is not the program's" % args)
        check(not work.exists("prog.hex") and not work.exists("prog.txt"),
              "%s: default outputs written too: %s" % (args, work.files()))
        shutil.rmtree(os.path.join(work.path, "out"))
        os.mkdir(os.path.join(work.path, "out"))


def case_no_listing(work):
    expected = reference_hex(work)
    work.write("prog.asm", PROGRAM)
    status, out, err = work.run("--no-listing", "prog.asm")
    check(status == 0 and err == "", "status %d, stderr %r" % (status, err))
    check(work.files() == ["prog.asm", "prog.hex"], "files: %s" % work.files())
    check(work.read("prog.hex") == expected, "the HEX file differs")
    check("CANNOT WRITE" not in out, "a missing listing was reported: " + out)
    # Errors are still found and counted without a listing.
    work.write("bad.asm", WITH_ERROR)
    status, out, _ = work.run("--no-listing", "bad.asm")
    check(status == 1, "an error without a listing gave status %d" % status)
    check(re.search(r"Number Errors Detected = +1\n", out), "no error count: " + out)


def case_quiet(work):
    """-q: nothing on stdout; a failed run still says so on stderr and keeps status 1."""
    work.write("prog.asm", PROGRAM)
    status, out, err = work.run("-q", "prog.asm")
    check((status, out, err) == (0, "", ""), "quiet success: %r" % ((status, out, err),))
    check(work.exists("prog.hex") and work.exists("prog.txt"), "outputs: %s" % work.files())
    work.write("bad.asm", WITH_ERROR)
    status, out, err = work.run("bad.asm", "--quiet")
    check(status == 1 and out == "", "quiet failure: status %d, stdout %r" % (status, out))
    check("bad.asm" in err and ("error" in err.lower() or "failed" in err),
          "quiet failure without a message: %r" % err)
    # A source without END writes no HEX file: a failure, said on stderr even when quiet.
    work.write("open.asm", "; no END\n        NOP\n")
    status, out, err = work.run("-q", "open.asm")
    check(status == 1 and out == "", "no END: status %d, stdout %r" % (status, out))
    check(err == "open.asm: error: no END statement: no HEX file written\n"
          "z80masm: open.asm: assembly failed (see open.txt)\n", "no END: stderr %r" % err)
    # After a fatal stop no listing exists, so none is named.
    work.write("stop.asm", "; a missing library\n        MACLIB NOSUCH\n        END\n")
    status, out, err = work.run("-q", "stop.asm")
    check(status == 1 and not work.exists("stop.txt"), "fatal stop: status %d" % status)
    check(err.endswith("z80masm: stop.asm: assembly failed\n") and "see" not in err,
          "fatal stop: stderr %r" % err)


def case_no_progress_off_terminal(work):
    """Through a pipe the console has the banners and statistics but no line counts."""
    work.write("prog.asm", PROGRAM)
    status, out, _ = work.run("prog.asm")
    check(status == 0, "status %d" % status)
    check("FIRST PASS" in out and "LINES READ" in out, "banners or statistics missing: " + out)
    check(not re.search(r"\d,", out.split("SECOND PASS")[0]), "progress marks on a pipe: " + out)


def run_on_terminal(work, args, keys=b"", stop_after=None, answer_after=None, env=None,
                    keys_after=None):
    """Runs the program with a pseudo-terminal as stdin, stdout and stderr. Returns (status,
    output, the terminal's attributes after the run). `keys` are typed at once, or, with
    `keys_after`, a second after the output shows it (when the program reads keys without the
    terminal's echo). `stop_after` sends SIGINT after that many seconds; once the output holds
    `answer_after`, the program must still be running a second later (waiting), and then gets
    a key."""
    master, slave = pty.openpty()
    process = subprocess.Popen([work.binary] + args, cwd=work.path, stdin=slave, stdout=slave,
                               stderr=slave, close_fds=True, env=env)
    if keys and keys_after is None:
        os.write(master, keys)
    output = b""
    started = time.monotonic()
    interrupted = False
    while True:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                output += os.read(master, 65536)
            except OSError:
                break
        if process.poll() is not None and not ready:
            break
        elapsed = time.monotonic() - started
        if keys_after is not None and keys_after in output:
            time.sleep(1.0)
            os.write(master, keys)
            keys_after = None
        if answer_after is not None and answer_after in output:
            time.sleep(1.0)
            check(process.poll() is None, "the program did not wait for the final key")
            os.write(master, b"x")
            answer_after = None
        if stop_after is not None and not interrupted and elapsed > stop_after:
            process.send_signal(signal.SIGINT)
            interrupted = True
        if elapsed > LIMIT:
            process.kill()
            process.wait()
            os.close(master)
            os.close(slave)
            raise Failure("%s did not finish on a terminal (waiting for a key?)" % args)
    status = process.wait()
    attributes = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    return status, output.decode("latin-1"), attributes


def case_terminal_no_key_wait(work):
    """A path on the command line: no key is awaited even on a terminal, no screen is
    cleared, and the line count is one line rewritten in place."""
    work.write("prog.asm", PROGRAM)
    status, out, attributes = run_on_terminal(work, ["prog.asm"])
    check(status == 0, "status %d: %s" % (status, out))
    check("\x1b[2J" not in out, "the screen was cleared")
    check("\r7" in out and "1," not in out, "no in-place line count: %r" % out)
    check(attributes[3] & termios.ECHO, "echo left off")


def case_terminal_interrupt_restores(work):
    """Interactive mode waits for the path with echo off; SIGINT ends it and the terminal
    gets its echo and line editing back."""
    status, _, attributes = run_on_terminal(work, [], stop_after=1.0)
    check(status == -signal.SIGINT, "status %d after SIGINT" % status)
    check(attributes[3] & termios.ECHO and attributes[3] & termios.ICANON,
          "terminal not restored: lflag %x" % attributes[3])


def case_interactive_terminal(work):
    """Interactive mode: the path typed as keys (typed once the program reads them with the
    terminal's echo off) is shown, and the final wait says so before it is answered."""
    work.write("prog.asm", PROGRAM)
    status, out, attributes = run_on_terminal(work, [], keys=b"prog.asm", keys_after=b"screen...",
                                              answer_after=b"Press a key")
    check(status == 0, "status %d: %s" % (status, out))
    check("Please drop" in out and work.exists("prog.hex"), "not assembled: %r" % out)
    typed = out.split("screen...", 1)[1]
    check(re.match(r"\s*prog\.asm\r?\n", typed), "the typed path is not shown: %r" % typed[:80])
    check(out.index("Program Memory Size") < out.index("Press a key"),
          "the prompt does not come last: %r" % out[-200:])
    check(attributes[3] & termios.ECHO, "echo left off")


def case_colour_environment(work):
    """Diagnostics on a terminal are coloured unless NO_COLOR is set to something (an empty
    NO_COLOR does not count) or the terminal is dumb."""
    work.write("bad.asm", WITH_ERROR)
    base = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    for extra, coloured in (({"TERM": "xterm"}, True), ({"TERM": "xterm", "NO_COLOR": ""}, True),
                            ({"TERM": "xterm", "NO_COLOR": "1"}, False),
                            ({"TERM": "dumb"}, False)):
        status, out, _ = run_on_terminal(work, ["bad.asm"], env=dict(base, **extra))
        check(status == 1 and "bad.asm:3:" in out, "%s: status %d %r" % (extra, status, out))
        check(("\x1b[" in out) == coloured, "%s: colour %s: %r" % (extra, not coloured, out))


def case_reproducible_time_stamp(work):
    """SOURCE_DATE_EPOCH fixes the listing's time stamp, in UTC whatever the time zone."""
    work.write("prog.asm", PROGRAM)
    env = dict(os.environ, SOURCE_DATE_EPOCH="86399", TZ="EST5")
    status, _, _ = work.run("prog.asm", env=env)
    check(status == 0, "status %d" % status)
    listing = (work.read("prog.txt") or b"").decode("latin-1")
    check(" TIME STAMP: Thu Jan  1 23:59:59 1970\n" in listing, "listing head %r" % listing[:120])


def case_input_never_drained(work):
    """Endless input (a pipe that never ends, a device) with a path given is never read."""
    work.write("prog.asm", PROGRAM)
    yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
    try:
        status, _, _ = work.run("prog.asm", stdin=yes.stdout)
    finally:
        yes.kill()
        yes.wait()
    check(status == 0, "with `yes` on stdin: status %d" % status)
    with open("/dev/zero", "rb") as zero:
        status, _, _ = work.run("prog.asm", stdin=zero)
    check(status == 0, "with /dev/zero on stdin: status %d" % status)
    # Without a path such input is not a terminal to type one on: a usage error.
    with open("/dev/zero", "rb") as zero:
        status, _, _ = work.run(stdin=zero)
    check(status == 2, "no path and /dev/zero on stdin: status %d" % status)


def case_closed_stdout(work):
    """A reader that stops early (`| head`) changes neither the outputs nor the status."""
    # The listing echoed on the console makes the run write long after the reader has gone.
    body = "".join("        LD A,%d\n" % (i % 256) for i in range(20000))
    work.write("big.asm", "; echoed\n        OPTIONS \\CONSOLE_TXT_ON\n" + body + "        END\n")
    status, _, _ = work.run("big.asm")
    check(status == 0, "plain run: status %d" % status)
    expected = work.read("big.hex")
    os.remove(os.path.join(work.path, "big.hex"))
    process = subprocess.Popen([work.binary, "big.asm"], cwd=work.path,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdout.read(10)
    process.stdout.close()
    status = process.wait(timeout=LIMIT)
    check(status == 0, "status %d with stdout closed early" % status)
    check(work.read("big.hex") == expected, "the HEX file differs with stdout closed early")


def case_small_address_space(work):
    """A 3-line source assembles under a 300 MB address-space limit."""
    work.write("tiny.asm", "; tiny\n        NOP\n        END\n")
    limit = 300000 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    status, out, err = work.run("tiny.asm", preexec=limited)
    check(status == 0, "status %d: %s %s" % (status, out[-300:], err))
    check(work.read("tiny.hex") == b":0100000000FF\n:00000001FF\n",
          "HEX file: %r" % work.read("tiny.hex"))


def allocation_count(work, args):
    env = dict(os.environ, LD_PRELOAD=work.failing_malloc, FAILING_MALLOC_COUNT="1")
    status, _, err = work.run(*args, env=env)
    found = re.search(r"allocations: (\d+)", err)
    check(found is not None, "the allocation shim did not report: %r" % err)
    return status, int(found.group(1))


# Small sources that together reach the parts that allocate: macros (parameters, LOCAL, nested
# calls, repeat blocks), a macro library, included and binary files, the listing (title,
# strings, reserved bytes, a warning) and the label table with forward references.
ALLOCATION_SOURCES = {
    "macros.asm": """; macros: parameters, LOCAL, a nested call, REPT, IRP and IRPC
        ORG 100H
PAIR    MACRO A,B
        DB &A,&B
        ENDM
WAIT    MACRO N
        LOCAL AGAIN
        LD B,&N
AGAIN:  DJNZ AGAIN
        PAIR &N,&N+1
        ENDM
COUNT   SET 0
        REPT 3
COUNT   SET COUNT+1
        WAIT COUNT
        ENDM
        IRP X,<1,2,3>
        DB &X*2
        ENDM
        IRPC C,AB
        DB '&C'
        ENDM
        END
""",
    "lib.lib": """; a library
TWICE   MACRO X
        DB &X,&X
        ENDM
THRICE  MACRO X
        TWICE &X
        DB &X
        ENDM
        END
""",
    "maclib.asm": """; MACLIB: a library's macros called from the source
        MACLIB lib.lib
        ORG 0
        TWICE 5
        THRICE 7
        END
""",
    "part.inc": "; part\nPART:   LD A,1\n        INCLUDE inner.inc\n",
    "inner.inc": "; inner\n        LD B,2\n        JP PART\n",
    "include.asm": """; INCLUDE two deep and INCBIN
        ORG 200H
        INCLUDE part.inc
        INCBIN blob.bin
        JP PART
        END
""",
    "listing.asm": """; the listing: a title, comments, strings, reserved bytes, a warning
        TITLE 'LISTING TEST'
        ORG 300H
        LD A,300        ; truncated: a warning
MSG:    DB 'HELLO, WORLD',0DH,0AH,'$'
        DS 4
        DW MSG,$
        ; a comment line
        END
""",
    "labels.asm": """; the label table: labels, EQU, SET, forward references
BASE    EQU 1000H
SIZE    EQU LAST-FIRST
N       SET 1
N       SET N*4
        ORG BASE
FIRST:  LD HL,LAST
        LD DE,SIZE
        CALL SUB
        JR FIRST
SUB:    LD A,N
        RET
LAST:   DW FIRST,SUB,LAST
        END
""",
}


def case_allocation_failure(work):
    """Allocations made to fail, from there on (persistent) or only once, at every allocation of
    the process (the objects built before main among them), for five small sources, with the
    memory preparation on and off (Z80MASM_NO_MEMORY_PREP=1). Each run either succeeds with the
    outputs of a run without failures (a failure the preparation's retry or the C library
    survives), or ends with status 1, one message on stderr and no temporary file left. It
    never dies on a signal, and never succeeds with other outputs. A failed run removes the
    older outputs from the first allocation on at which it can (at the latest once the source is
    being opened) and at every later one; before that point it leaves them untouched. The first
    allocation of all is left out: it is the C++ runtime's reserve for exceptions, without which
    no failure can be reported."""
    import concurrent.futures

    for name, text in ALLOCATION_SOURCES.items():
        work.write(name, text)
    with open(os.path.join(work.path, "blob.bin"), "wb") as handle:
        handle.write(b"\x01\x02\x03")
    inputs = set(ALLOCATION_SOURCES) | {"blob.bin"}
    sources = [name for name in ALLOCATION_SOURCES if name.endswith(".asm")]
    runs = 0
    for source in sources:
        stem = source[:-4]
        # Every kind of output: HEX, listing, memory image, symbol file and make rule, each in
        # a folder of its own so that the runs can go side by side.
        outputs = ["%s.%s" % (stem, extension) for extension in ("hex", "txt", "bin", "sym", "d")]

        def arguments(folder):
            return ["-q", "-o", folder + "/" + outputs[0], "-l", folder + "/" + outputs[1],
                    "-b", folder + "/" + outputs[2], "-s", folder + "/" + outputs[3],
                    "--MD", folder + "/" + outputs[4], source]

        def comparable(folder):
            # The outputs without what differs from run to run: the listing's time stamp and
            # the folder, which the make rule names.
            found = {}
            for name in outputs:
                data = work.read(folder + "/" + name)
                if data is not None:
                    data = re.sub(rb"TIME STAMP: [^\n]*", b"", data.replace((folder + "/").encode(), b"F/"))
                found[name] = data
            return found

        os.mkdir(os.path.join(work.path, "ref"))
        status, total = allocation_count(work, arguments("ref"))
        check(status == 0, "%s: the counted run failed" % source)
        expected = comparable("ref")
        _, _, expected_err = work.run(*arguments("ref"))
        # The allocations up to the opening of a source, which a source that is missing shows.
        _, opened = allocation_count(work, arguments("ref")[:-1] + ["missing.asm"])

        def one(job):
            point, once, prepared = job
            # A short folder name of each worker's own: a path kept short allocates less.
            folder = "w%d" % workers.setdefault(threading.get_ident(), len(workers))
            os.mkdir(os.path.join(work.path, folder))
            # Older outputs, which a failed run must remove.
            for name in outputs:
                work.write(folder + "/" + name, "older\n")
            env = dict(os.environ, LD_PRELOAD=work.failing_malloc,
                       FAILING_MALLOC_FROM=str(point), FAILING_MALLOC_ONCE="1" if once else "0")
            if not prepared:
                env["Z80MASM_NO_MEMORY_PREP"] = "1"
            status, out, err = work.run(*arguments(folder), env=env)
            where = "%s: allocation %d of %d%s%s" % (source, point, total,
                                                     " (once)" if once else "",
                                                     "" if prepared else " (no memory preparation)")
            left = sorted(os.listdir(os.path.join(work.path, folder)))
            found = comparable(folder)
            shutil.rmtree(os.path.join(work.path, folder))
            check(status in (0, 1), "%s: status %d, stderr %r" % (where, status, err[-300:]))
            check(out == "", "%s: -q printed %r" % (where, out[-300:]))
            if status == 0:
                check(err == expected_err, "%s: success with other messages: %r" % (where, err[-300:]))
                check(found == expected, "%s: status 0 but the outputs differ" % where)
                return job, "succeeded"
            # The diagnostics printed before the failure are those of the source; then one
            # message says why the run stopped.
            before, _, last = err[:-1].rpartition("\n")
            check("out of memory" in last and expected_err.startswith(before) and
                  "memory" not in before, "%s: status 1 without the one message: %r" %
                  (where, err[-600:]))
            if left == []:
                return job, "removed"
            check(left == sorted(outputs) and set(found.values()) == {b"older\n"},
                  "%s: after the failure: %s" % (where, left))
            return job, "untouched"

        jobs = [(point, once, prepared) for prepared in (True, False) for once in (False, True)
                for point in range(2, total + 1)]
        workers = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
            results = dict(pool.map(one, jobs))
        for once in (False, True):
            for prepared in (True, False):
                # From the first removal on, and from the opening of the source at the latest,
                # every failed run removes the older outputs.
                removed = [point for point in range(2, total + 1)
                           if results[(point, once, prepared)] == "removed"]
                first = min(removed + [opened])
                late = [point for point in range(first, total + 1)
                        if results[(point, once, prepared)] == "untouched"]
                check(late == [], "%s%s: older outputs kept at allocations %s, past allocation "
                      "%d" % (source, " (once)" if once else "", late[:10], first))
        runs += len(jobs)
        shutil.rmtree(os.path.join(work.path, "ref"))
        check(sorted(os.listdir(work.path)) == sorted(inputs),
              "%s: files left in the folder: %s" % (source, os.listdir(work.path)))
    print("  %d runs with a failing allocation" % runs)


def case_install(work):
    """`cmake --install` puts the program and its manual page under the prefix; the installed
    program runs and `man` renders the page without a warning."""
    check(work.build_dir is not None, "--build-dir is needed")
    prefix = os.path.join(work.path, "prefix")
    done = subprocess.run(["cmake", "--install", work.build_dir, "--prefix", prefix],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    check(done.returncode == 0, "install failed: " + done.stdout.decode(errors="replace"))
    program = os.path.join(prefix, "bin", "z80masm")
    page = os.path.join(prefix, "share", "man", "man1", "z80masm.1")
    check(os.access(program, os.X_OK), "no program at " + program)
    check(os.path.isfile(page), "no manual page at " + page)
    done = subprocess.run([program, "--version"], stdout=subprocess.PIPE, timeout=LIMIT)
    check(done.returncode == 0 and done.stdout.startswith(b"z80masm "), "installed program")
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", LC_ALL="C.UTF-8")
    done = subprocess.run(["man", "--warnings", "-l", page], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=LIMIT)
    check(done.returncode == 0, "man failed: %r" % done.stderr[-500:])
    check(done.stderr == b"", "man warns:\n" + done.stderr.decode(errors="replace")[-2000:])
    check(b"z80masm" in done.stdout and len(done.stdout) > 1000, "the page renders empty")


def srec_image(work, hex_name):
    """The flat image srec_cat (package srecord) makes of a HEX file, from address 0."""
    out = os.path.join(work.path, "srec.bin")
    done = subprocess.run(["srec_cat", os.path.join(work.path, hex_name), "-intel",
                           "-contradictory-bytes=warning", "-o", out, "-binary"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
    check(done.returncode == 0, "srec_cat: " + done.stdout.decode(errors="replace"))
    data = work.read("srec.bin")
    os.remove(out)
    return data


def case_bin(work):
    """--bin: the bytes from the lowest to the highest address, gaps 00, later bytes winning
    where ORG areas overlap: the image srec_cat makes of the HEX file. DS without a fill value
    writes nothing, so a reservation between bytes reads 00 and one at the end does not lengthen
    the image. Bytes past FFFFH are an error and leave no image."""
    work.write("two.asm", """; two ORG areas, a gap and an overlap
        ORG 8010H
        JP 8000H
        ORG 8000H
        DB 11H,22H,33H,44H
        ORG 8002H
        DB 0AAH
        END
""")
    status, out, err = work.run("two.asm", "-b", "two.bin")
    check(status == 0, "status %d: %s %s" % (status, out[-300:], err))
    expected = bytes([0x11, 0x22, 0xAA, 0x44] + [0] * 12 + [0xC3, 0x00, 0x80])
    check(work.read("two.bin") == expected, "image %r" % work.read("two.bin"))
    check(srec_image(work, "two.hex")[0x8000:] == expected, "srec_cat's image differs")
    work.write("ds.asm", "; reservations\n        ORG 100H\n        DB 1\n        DS 2,0EEH\n"
               "        DS 3\n        DB 2\nBUF:    DS 256\n        END\n")
    status, out, err = work.run("ds.asm", "-b", "ds.bin")
    check(status == 0, "status %d: %s %s" % (status, out[-300:], err))
    expected = bytes([1, 0xEE, 0xEE, 0, 0, 0, 2])
    check(work.read("ds.bin") == expected, "image with DS %r" % work.read("ds.bin"))
    check(srec_image(work, "ds.hex")[0x100:] == expected, "srec_cat's image with DS differs")
    work.write("wrap.asm", "; past FFFFH\n        ORG 0FFFEH\n        DB 1,2,3\n        END\n")
    status, out, err = work.run("wrap.asm", "--bin=wrap.bin")
    check(status == 1, "bytes past FFFFH: status %d" % status)
    check(err == "wrap.bin: error: not written: the program passes address FFFFH\n",
          "not one line about FFFFH on stderr: %r" % err)
    check(not work.exists("wrap.bin"), "an image was written past FFFFH")
    check(not work.exists("wrap.hex"), "the HEX file of a failed run was left")


def case_extra_output_not_writable(work):
    """--bin, --sym or --MD into a folder that does not exist: the path and the reason on
    stderr, status 1, and no HEX file or other output of the failed run left behind."""
    work.write("prog.asm", PROGRAM)
    outputs = {"--bin": "p.bin", "--sym": "p.sym", "--MD": "p.d"}
    for option in outputs:
        args = ["prog.asm", option, "nowhere/out"]
        for other, path in outputs.items():
            if other != option:
                args += [other, path]
        status, out, err = work.run(*args)
        check(status == 1, "%s: status %d" % (args, status))
        check(err == "nowhere/out: error: cannot write: No such file or directory\n",
              "%s: stderr %r" % (args, err))
        check(work.files() == ["prog.asm", "prog.txt"], "%s left %s" % (args, work.files()))


def case_cpm_program(work):
    """A CP/M program built with --bin runs on the emulator (tests/emu/cpm_run) and prints its
    message: the image is loadable as it stands."""
    check(work.cpm_run is not None, "cpm_run is not built (package libz80ex-dev)")
    work.write("hello.asm", """; prints a message through BDOS 9 and a digit through BDOS 2
BDOS    EQU 5
        ORG 100H
        LD DE,TEXT
        LD C,9
        CALL BDOS
        LD E,'0'+COUNT
        LD C,2
        CALL BDOS
        RET
TEXT:   DB 'Built with --bin: $'
        END
""")
    status, out, err = work.run("-DCOUNT=7", "--bin", "hello.com", "hello.asm")
    check(status == 0, "status %d: %s %s" % (status, out[-300:], err))
    done = subprocess.run([work.cpm_run, "hello.com"], cwd=work.path, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=LIMIT)
    check(done.returncode == 0, "cpm_run: status %d %r" % (done.returncode, done.stderr))
    check(done.stdout == b"Built with --bin: 7", "the program printed %r" % done.stdout)


def case_sym(work):
    """--sym: sorted NAME EQU lines with the final values, without generated LOCAL labels,
    that a second program reads back (INCLUDE and MACLIB) to the same values."""
    work.write("first.asm", """; labels, EQU, SET and a macro with a LOCAL label
COUNT   SET 1
COUNT   SET 3
WIDTH   EQU 40
        ORG 200H
START:  NOP
WAIT    MACRO
        LOCAL AGAIN
AGAIN:  DJNZ AGAIN
        ENDM
        WAIT
ZEND:   RET
        END
""")
    status, out, err = work.run("first.asm", "--sym", "first.sym")
    check(status == 0, "status %d: %s %s" % (status, out[-300:], err))
    text = (work.read("first.sym") or b"").decode()
    check(text == "COUNT EQU 00003H\nSTART EQU 00200H\nWIDTH EQU 00028H\nZEND EQU 00203H\n",
          "symbol file %r" % text)
    for directive in ("INCLUDE first.sym", "MACLIB FIRST.SYM"):
        work.write("second.asm", "; reads the symbols back\n        %s\n        ORG 0\n"
                   "        DW START,WIDTH,COUNT,ZEND\n        END\n" % directive)
        status, out, err = work.run("second.asm")
        check(status == 0, "%s: status %d: %s %s" % (directive, status, out[-400:], err))
        check(srec_image(work, "second.hex") == bytes([0, 2, 40, 0, 3, 0, 3, 2]),
              "%s: the values read back differ" % directive)


def case_include(work):
    """INCLUDE two deep (the inner file found beside the including one), the same bytes as the
    lines standing in place; an error in the inner file named by its path and line; a cycle a
    fatal error naming the chain; a missing file a fatal error."""
    os.mkdir(os.path.join(work.path, "sub"))
    work.write("sub/outer.inc", "; outer\nOUTER:  LD A,1\n        INCLUDE inner.inc\n")
    work.write("sub/inner.inc", "; inner\n        LD B,2\nINNER:  JP OUTER\n")
    work.write("main.asm", "; main\n        ORG 100H\n        INCLUDE 'sub/outer.inc'\n"
               "        JP INNER\n        END\n")
    status, out, err = work.run("main.asm")
    check(status == 0, "status %d: %s %s" % (status, out[-400:], err))
    work.write("flat.asm", "; flat\n        ORG 100H\nOUTER:  LD A,1\n        LD B,2\n"
               "INNER:  JP OUTER\n        JP INNER\n        END\n")
    status, _, _ = work.run("flat.asm")
    check(status == 0 and work.read("main.hex") == work.read("flat.hex"),
          "INCLUDE gives other bytes than the lines in place")
    listing = (work.read("main.txt") or b"").decode("latin-1")
    check("JP OUTER" in listing and "LD B,2" in listing, "included lines not listed")

    work.write("sub/inner.inc", "; inner with an error\n        LD B,2\n        LD Q,3\n")
    status, out, err = work.run("main.asm")
    check(status == 1, "an error in an included file: status %d" % status)
    listing = (work.read("main.txt") or b"").decode("latin-1")
    check(re.search(r"\n +3 +\w+ +LD Q,3 *\n\*+ ERROR", listing),
          "the error not listed under the inner file's line 3: %s" % listing)

    work.write("a.asm", "; a\n        INCLUDE b.inc\n        END\n")
    work.write("b.inc", "; b\n        INCLUDE c.inc\n")
    work.write("c.inc", "; c\n        NOP\n        INCLUDE b.inc\n")
    status, out, err = work.run("a.asm")
    check(status == 1, "a cycle: status %d" % status)
    check("c.inc:3: error: INCLUDE FILE INCLUDES ITSELF: a.asm -> b.inc -> c.inc -> b.inc"
          in str(err), "chain not named on stderr: %r" % err)
    status, out, err = work.run("main.asm")
    check(re.search(r"inner\.inc:3:12: error: ", str(err)),
          "the included file's line not on stderr: %r" % err)
    check(not work.exists("a.hex"), "a HEX file after a cycle")

    work.write("m.asm", "; m\n        INCLUDE nothing.inc\n        END\n")
    status, out, err = work.run("m.asm")
    check(status == 1 and "nothing.inc" in (out + err).lower(),
          "a missing include: status %d %r" % (status, out + err))


def case_include_exact_case(work):
    """An unquoted INCLUDE (INCBIN, MACLIB) name takes the file spelled exactly as written
    when there is one; otherwise one whose name differs only in case."""
    work.write("cpm.inc", "; exact\nVALUE   EQU 1\n")
    work.write("CPM.INC", "; upper\nVALUE   EQU 2\n")
    work.write("Other.Inc", "; other\nVALUE   EQU 3\n")
    for name, value in (("cpm.inc", 1), ("CPM.INC", 2), ("Cpm.Inc", 2), ("other.inc", 3)):
        work.write("i.asm", "; include\n        include %s\n        ORG 0\n        DB VALUE\n"
                   "        END\n" % name)
        status, out, err = work.run("i.asm")
        check(status == 0, "%s: status %d %s %s" % (name, status, out[-300:], err))
        check(srec_image(work, "i.hex") == bytes([value]), "%s: not the file expected" % name)


def case_incbin(work):
    """INCBIN places a file's bytes at the location counter; labels after it follow them."""
    data = bytes(range(256)) + b"\x00\xff"
    with open(os.path.join(work.path, "data.bin"), "wb") as handle:
        handle.write(data)
    work.write("bin.asm", "; incbin\n        ORG 4000H\n        DB 0EEH\n        INCBIN data.bin\n"
               "AFTER:  DW AFTER\n        END\n")
    status, out, err = work.run("bin.asm")
    check(status == 0, "status %d: %s %s" % (status, out[-400:], err))
    after = 0x4001 + len(data)
    expected = b"\xee" + data + bytes([after & 0xFF, after >> 8])
    check(srec_image(work, "bin.hex")[0x4000:] == expected, "the bytes differ")
    work.write("nobin.asm", "; missing\n        INCBIN missing.bin\n        END\n")
    status, out, err = work.run("nobin.asm")
    check(status == 1 and "missing.bin" in (out + err).lower(),
          "a missing binary: status %d %r" % (status, out + err))


def case_search_folders(work):
    """-I: MACLIB, INCLUDE and INCBIN look in the including file's folder first, then in each
    -I folder in order; without -I the files are not found."""
    for folder in ("src", "lib1", "lib2"):
        os.mkdir(os.path.join(work.path, folder))
    work.write("lib1/macros.lib", "; lib\nTWICE   MACRO X\n        DB &X,&X\n        ENDM\n"
               "        END\n")
    work.write("lib2/defs.inc", "; defs\nVALUE   EQU 5\n")
    work.write("lib1/defs.inc", "; defs, not taken: lib2 is searched first\n"
               "VALUE   EQU 6\n")
    with open(os.path.join(work.path, "lib2", "blob.bin"), "wb") as handle:
        handle.write(b"\x42")
    work.write("src/prog.asm", "; searched\n        MACLIB macros.lib\n        INCLUDE defs.inc\n"
               "        ORG 0\n        TWICE VALUE\n        INCBIN blob.bin\n        END\n")
    status, out, err = work.run("-I", "lib2", "-Ilib1", "src/prog.asm")
    check(status == 0, "status %d: %s %s" % (status, out[-400:], err))
    check(srec_image(work, "src/prog.hex") == b"\x05\x05\x42", "lib2 is searched before lib1")
    status, _, _ = work.run("src/prog.asm")
    check(status == 1, "found without -I: status %d" % status)


def case_defines(work):
    """-D NAME is 1, -D NAME=VALUE an expression; both as an EQU before the first line, so a
    definition in the source clashes; a name that is not a label is refused."""
    work.write("d.asm", "; defines\n        ORG 0\n        IF DEBUG\n        DB 0DDH\n"
               "        ENDIF\n        DW SIZE\n        END\n")
    status, out, err = work.run("-DDEBUG", "-D", "SIZE=2*8+1", "d.asm")
    check(status == 0, "status %d: %s %s" % (status, out[-400:], err))
    check(srec_image(work, "d.hex") == b"\xdd\x11\x00", "bytes %r" % srec_image(work, "d.hex"))
    status, out, err = work.run("-DDEBUG=0", "-DSIZE=0FFFFH", "d.asm")
    check(status == 0 and srec_image(work, "d.hex") == b"\xff\xff", "DEBUG=0 or 0FFFFH")
    work.write("clash.asm", "; clash\nSIZE    EQU 3\n        END\n")
    status, _, err = work.run("-DSIZE=2", "clash.asm")
    check(status == 1, "a -D name defined again: status %d" % status)
    check("clash.asm:2:1: error: DUPLICATE LABEL: 'SIZE'\n"
          "clash.asm: note: 'SIZE' first defined on the command line (-D)\n" in str(err),
          "the clash does not name the -D definition: %r" % err)
    status, _, err = work.run("-D1BAD", "d.asm")
    check(status == 2 and "1BAD" in err, "a bad -D name: status %d %r" % (status, err))
    # A value may name a symbol given before it.
    status, out, err = work.run("-DDEBUG", "-DBASE=8", "-DSIZE=BASE*2+1", "d.asm")
    check(status == 0 and srec_image(work, "d.hex") == b"\xdd\x11\x00",
          "a value naming an earlier -D: status %d %r" % (status, err))


def case_dependencies(work):
    """--MD: one rule, the outputs depending on the source and every file read (a library, an
    include, a binary); make reads it."""
    work.write("lib.lib", "; lib\nM       MACRO\n        NOP\n        ENDM\n        END\n")
    work.write("part.inc", "; part\n        NOP\n")
    with open(os.path.join(work.path, "blob.bin"), "wb") as handle:
        handle.write(b"\x01")
    work.write("p.asm", "; p\n        MACLIB lib.lib\n        INCLUDE part.inc\n"
               "        INCBIN blob.bin\n        M\n        END\n")
    status, out, err = work.run("p.asm", "--MD", "p.d", "-b", "p.bin")
    check(status == 0, "status %d: %s %s" % (status, out[-400:], err))
    rule = (work.read("p.d") or b"").decode()
    head, _, rest = rule.partition(":")
    check(head.split() == ["p.hex", "p.txt", "p.bin"], "targets %r" % head)
    names = rest.replace("\\\n", " ").split("\n")[0].split()
    check(names == ["p.asm", "lib.lib", "part.inc", "blob.bin"], "prerequisites %r" % names)
    done = subprocess.run(["make", "-n", "-f", "p.d", "p.hex"], cwd=work.path,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
    check(done.returncode == 0, "make cannot read the rule: " + done.stdout.decode())
    # A ':' in a file name is escaped; make reads the rule and finds the file.
    work.write("a:b.inc", "; colon\n        NOP\n")
    work.write("c.asm", "; c\n        INCLUDE 'a:b.inc'\n        END\n")
    status, out, err = work.run("c.asm", "--MD", "c.d")
    check(status == 0, "a ':' in a name: status %d %r" % (status, err))
    done = subprocess.run(["make", "-p", "-n", "-f", "c.d", "c.hex"], cwd=work.path,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
    check(done.returncode == 0 and re.search(rb"\nc\.hex: c\.asm a:b\.inc\n", done.stdout),
          "make reads another rule: " + done.stdout.decode()[-800:])
    # A line end cannot be written in a rule: no rule, and the run fails.
    work.write("n.asm", "; n\n        NOP\n        END\n")
    status, out, err = work.run("n.asm", "-o", "n\nl.hex", "--MD", "n.d")
    check(status == 1 and not work.exists("n.d"),
          "a line end in a name: status %d, files %s" % (status, work.files()))
    check("line end" in out, "no reason given: %r" % out[-300:])


def case_special_outputs(work):
    """Outputs that are no regular file (a device, a FIFO, /dev/stdout on a pipe) are written as
    they are: never replaced by a file, never removed after a failed run; two outputs may go to
    /dev/null."""
    expected = reference_hex(work)
    work.write("prog.asm", PROGRAM)
    status, out, err = work.run("-o", "/dev/null", "-l", "/dev/null", "-s", "/dev/null",
                                "prog.asm")
    check(status == 0, "to /dev/null: status %d %r" % (status, err))
    check(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"),
          "/dev/null was replaced")
    check(work.files() == ["prog.asm"], "files written beside: %s" % work.files())
    # The HEX file through /dev/stdout, a pipe here: the bytes arrive on stdout.
    status, out, err = work.run("-q", "-o", "/dev/stdout", "prog.asm")
    check(status == 0 and out.encode("latin-1") == expected,
          "HEX to /dev/stdout: status %d, stdout %r" % (status, out[:200]))
    # A FIFO gets the HEX file while a reader waits; a failed run leaves the FIFO in place.
    fifo = os.path.join(work.path, "out.fifo")
    os.mkfifo(fifo)
    received = []
    reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
    reader.start()
    status, _, err = work.run("-o", "out.fifo", "prog.asm")
    reader.join(LIMIT)
    check(status == 0 and received == [expected], "HEX to a FIFO: status %d, read %r" %
          (status, received))
    work.write("bad.asm", WITH_ERROR)
    status, _, _ = work.run("-o", "out.fifo", "-l", "/dev/null", "bad.asm")
    check(status == 1, "a failed run: status %d" % status)
    import stat
    check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO was removed or replaced")
    check(not any(name.startswith(".") for name in work.files()),
          "temporary files left: %s" % work.files())


def case_interrupted_temporary(work):
    """SIGINT, SIGTERM or SIGHUP while the outputs are written ends the run as the signal
    does and leaves no hidden temporary file (nor a partial output)."""
    body = "".join("        DB %d,'%s' ; comment %d\n" % (i % 256, "X" * 40, i)
                   for i in range(150000))
    work.write("big.asm", "; big\n        ORG 0\n" + body + "        END\n")
    for sent in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for name in work.files():
            if name != "big.asm":
                os.remove(os.path.join(work.path, name))
        process = subprocess.Popen([work.binary, "-q", "big.asm"], cwd=work.path,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        started = time.monotonic()
        while process.poll() is None and time.monotonic() - started < LIMIT:
            if any(name.startswith(".") for name in os.listdir(work.path)):
                break
            time.sleep(0.002)
        check(process.poll() is None, "the run ended before a temporary file was seen")
        process.send_signal(sent)
        status = process.wait(timeout=LIMIT)
        check(status == -sent, "status %d after signal %d" % (status, sent))
        check(work.files() == ["big.asm"], "after signal %d: %s" % (sent, work.files()))


def case_long_output_names(work):
    """An output name of 248 to 255 bytes is written: the hidden temporary name beside it is
    cut short where the file system would refuse it, and none is left."""
    expected = reference_hex(work)
    work.write("prog.asm", PROGRAM)
    for length in (248, 251, 255):
        hex_name = "h" * (length - 4) + ".hex"
        listing_name = "l" * (length - 4) + ".lst"
        status, _, err = work.run("-o", hex_name, "-l", listing_name, "-s", "s" * length,
                                  "prog.asm")
        check(status == 0, "names of %d bytes: status %d %r" % (length, status, err))
        check(work.read(hex_name) == expected, "names of %d bytes: the HEX file" % length)
        check(sorted(work.files()) == sorted(["prog.asm", hex_name, listing_name, "s" * length]),
              "names of %d bytes: files %s" % (length, [n[:10] for n in work.files()]))
        for name in (hex_name, listing_name, "s" * length):
            os.remove(os.path.join(work.path, name))


def case_file_messages(work):
    """A missing or unreadable INCLUDE or INCBIN file is named as written, with the reason; a
    quoted name holding a NUL byte is refused, not read up to the NUL."""
    for text, message in [
        ("        include Nope.asm\n", "i.asm:2: error: INCLUDE OR INCBIN FILE NOT FOUND OR NOT "
                                       "READABLE: 'Nope.asm': No such file or directory"),
        ("        INCBIN '/dev/null'\n", "'/dev/null': not a regular file"),
        ("        incbin Sub/Data.bin\n", "'Sub/Data.bin': No such file or directory"),
        ("        INCLUDE 'part\0.inc'\n", "'part?.inc': the name holds a NUL byte"),
        ("        INCLUDE \"part\0.inc\"\n", "'part?.inc': the name holds a NUL byte"),
    ]:
        # "part" exists: a name cut at the NUL byte would find it.
        work.write("part", "; would be read\n        DB 1\n")
        work.write("i.asm", "; files\n" + text + "        END\n")
        status, out, err = work.run("i.asm")
        check(status == 1, "%r: status %d" % (text, status))
        check(message in err, "%r: stderr %r" % (text, err))
        check(not work.exists("i.hex"), "%r: a HEX file" % text)


def case_long_expression_message(work):
    """A chain of operators too long for the expression parser is an error whose message shows
    the expression's start and end, not all of it."""
    work.write("c.asm", "; chain\n        ORG 0\n        DW " + "+".join(["1"] * 5000) +
               "\n        END\n")
    status, out, err = work.run("c.asm")
    check(status == 1, "status %d" % status)
    check("Nesting too deep" in err and "characters left out" in err,
          "the message: %r" % err[:300])
    check(max(len(line) for line in err.splitlines()) < 400,
          "a line of %d characters" % max(len(line) for line in err.splitlines()))
    check(len(out) < 5000, "%d characters on the console" % len(out))


CASES = {name[len("case_"):]: function for name, function in sorted(globals().items())
         if name.startswith("case_")}


def run_case(binary, failing_malloc, build_dir, cpm_run, name):
    work = Work(binary, failing_malloc, build_dir, cpm_run)
    try:
        CASES[name](work)
        print("ok  ", name)
        return True
    except (Failure, subprocess.TimeoutExpired) as problem:
        print("FAIL", name)
        print("  " + str(problem))
        return False
    finally:
        shutil.rmtree(work.path, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary")
    parser.add_argument("--failing-malloc", help="the allocation shim (failing_malloc)")
    parser.add_argument("--build-dir", help="the build tree, for the install case")
    parser.add_argument("--cpm-run", help="the CP/M emulator harness (cpm_run)")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()
    if options.list:
        print("\n".join(CASES))
        return 0
    binary = os.path.abspath(options.binary)
    shim = os.path.abspath(options.failing_malloc) if options.failing_malloc else None
    names = [options.case] if options.case else list(CASES)
    build_dir = os.path.abspath(options.build_dir) if options.build_dir else None
    cpm_run = os.path.abspath(options.cpm_run) if options.cpm_run else None
    failed = [name for name in names if not run_case(binary, shim, build_dir, cpm_run, name)]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
