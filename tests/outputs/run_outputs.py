#!/usr/bin/env python3
"""Runs the output rules through the real binary: which files a run leaves, and what it says.

A run with errors, without END or with a fatal stop leaves no HEX file (an older one is
removed); a fatal stop leaves no listing; an output that is an input is refused and the input
kept; a killed run never leaves a partial HEX file; a source that cannot be read is named with
the reason on stderr. `--list` prints the case names (CTest registers one test per case),
`--case NAME` runs one, and without either every case runs.
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GOOD = """; a good program
        ORG 100H
        LD A,1
        END
"""

OLD_HEX = ":0100000000FF\n:00000001FF\n"
OLD_LISTING = "an older listing\n"
LIMIT = 60  # seconds any single run may take


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Work:
    """A scratch folder for one case."""

    def __init__(self, binary):
        self.binary = binary
        self.path = tempfile.mkdtemp(prefix="z80masm-outputs-")

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, text):
        with open(self.file(name), "w", newline="\n") as handle:
            handle.write(text)

    def read(self, name):
        try:
            with open(self.file(name)) as handle:
                return handle.read()
        except FileNotFoundError:
            return None

    def run(self, *arguments):
        return subprocess.run([self.binary, *arguments], cwd=self.path, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              errors="replace", timeout=LIMIT)

    def leftovers(self):
        """Temporary output files left in the folder."""
        return [name for name in os.listdir(self.path) if name.startswith(".")]

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def expect_no_hex(work, name, source, status=1, listing=True):
    """Assembles `source` over an older HEX file (and listing) and checks what is left."""
    work.write(name + ".asm", source)
    work.write(name + ".hex", OLD_HEX)
    work.write(name + ".txt", OLD_LISTING)
    done = work.run(name + ".asm")
    check(done.returncode == status, "exit status %d, expected %d\n%s%s"
          % (done.returncode, status, done.stdout, done.stderr))
    check(work.read(name + ".hex") is None, "a HEX file was left:\n" + str(work.read(name + ".hex")))
    check("OLDER" in done.stdout and name + ".hex" in done.stdout,
          "the console does not say that the older HEX file was removed:\n" + done.stdout)
    listing = work.read(name + ".txt")
    if listing:
        check(listing != OLD_LISTING, "the older listing was left")
    else:
        check(not listing, "no listing was written")
    check(not work.leftovers(), "temporary files left: %s" % work.leftovers())
    return done, listing


def case_errors_leave_no_hex(work):
    done, listing = expect_no_hex(work, "bad", "; one error\n ORG 100H\n LD A,NOWHERE\n END\n")
    check(listing is not None and "NOWHERE" in listing, "the listing was not written")
    check("bad.asm:3:7: error:" in done.stderr and "'NOWHERE'" in done.stderr,
          "stderr does not name the error:\n" + done.stderr)


def case_errors_leave_no_extra_outputs(work):
    # The memory image, symbol file and make rule of an earlier run are removed too.
    options = ["--bin", "x.bin", "-s", "x.sym", "--MD", "x.d"]
    work.write("x.asm", GOOD)
    done = work.run("x.asm", *options)
    check(done.returncode == 0, "the good run failed:\n" + done.stdout + done.stderr)
    for name in ("x.bin", "x.sym", "x.d"):
        check(work.read(name) is not None, name + " was not written")
    work.write("x.asm", "; one error\n ORG 100H\n LD A,NOWHERE\n END\n")
    done = work.run("x.asm", *options)
    check(done.returncode == 1, "exit status %d, expected 1" % done.returncode)
    for name in ("x.bin", "x.sym", "x.d"):
        check(work.read(name) is None, "an older %s was left after an error" % name)
        check(name in done.stdout, "the console does not say %s was removed" % name)
    check(not work.leftovers(), "temporary files left: %s" % work.leftovers())


def case_no_end_leaves_no_hex(work):
    # A program without END is not complete: no HEX file, so the run fails, says so on stderr
    # and in the listing, and counts it.
    done, listing = expect_no_hex(work, "open", "; no END\n ORG 100H\n NOP\n")
    check(done.stderr == "open.asm: error: no END statement: no HEX file written\n",
          "stderr:\n" + done.stderr)
    check(listing is not None and "NO END STATEMENT: NO HEX FILE WRITTEN" in listing
          and "Number Errors Detected =   1" in listing, "the listing does not say so")
    check("NO END Statement Found" in done.stdout, "the console banner is gone:\n" + done.stdout)


def case_fatal_stop_leaves_nothing(work):
    source = "; a library that does not exist stops the run\n MACLIB NOSUCH\n NOP\n END\n"
    done, listing = expect_no_hex(work, "fatal", source)
    check(listing is None, "a fatal stop left a listing")
    check(done.stderr.count("\n") == 1 and "fatal.asm:2: error:" in done.stderr
          and "'NOSUCH': No such file or directory" in done.stderr,
          "stderr does not name the library once, at its line:\n" + done.stderr)
    check("********** ERROR" in done.stdout or "ERROR ***" in done.stdout,
          "the fatal stop is not shown under an error banner:\n" + done.stdout)


def case_outputs_over_inputs_refused(work):
    # The listing path reaching the source through a symbolic link or a hard link, the HEX
    # path given as the source, and the listing named like a library the source reads.
    library = "; a library\nNOTHING MACRO\n ENDM\n"
    rows = [
        ("symlink", lambda: os.symlink("p.asm", work.file("p.txt")), [], "p.txt"),
        ("hardlink", lambda: os.link(work.file("p.asm"), work.file("p.txt")), [], "p.txt"),
        ("hex option", lambda: None, ["-o", "p.asm"], "p.asm"),
        ("bin option", lambda: None, ["--bin", "p.asm"], "p.asm"),
        ("symbol option", lambda: None, ["-s", "p.asm"], "p.asm"),
        ("library", lambda: work.write("p.txt", library), [], "p.txt"),
    ]
    for label, prepare, options, output in rows:
        for name in os.listdir(work.path):
            os.remove(work.file(name))
        source = GOOD if label != "library" else "; reads p.txt\n MACLIB 'p.txt'\n" + GOOD
        work.write("p.asm", source)
        prepare()
        before_library = work.read("p.txt")
        done = work.run(*options, "p.asm")
        check(done.returncode == 1, "%s: exit status %d" % (label, done.returncode))
        check(work.read("p.asm") == source, "%s: the source was changed" % label)
        check(work.read("p.txt") == before_library, "%s: the input p.txt was changed" % label)
        check(output + ": error: OUTPUT FILE IS AN INPUT FILE" in done.stderr,
              "%s: stderr does not name the output:\n%s" % (label, done.stderr))
        check("p.asm" in done.stderr or "p.txt" in done.stderr,
              "%s: stderr does not name the input:\n%s" % (label, done.stderr))
        if label != "hex option":
            check(work.read("p.hex") is None, "%s: a HEX file was written" % label)


def case_sources_that_cannot_be_read(work):
    os.mkdir(work.file("folder.asm"))
    os.symlink("/dev/zero", work.file("device.asm"))
    rows = [("folder.asm", "Is a directory"), ("device.asm", "not a regular file"),
            ("missing.asm", "No such file or directory")]
    if os.geteuid() != 0:  # root reads any file whatever its mode
        work.write("locked.asm", GOOD)
        os.chmod(work.file("locked.asm"), 0)
        rows.append(("locked.asm", "Permission denied"))
    for name, reason in rows:
        done = work.run(name)
        check(done.returncode == 1, "%s: exit status %d" % (name, done.returncode))
        expected = "%s: error: cannot open: %s\n" % (name, reason)
        check(done.stderr == expected, "%s: stderr is %r, expected %r"
              % (name, done.stderr, expected))


def case_cannot_write_gives_reason(work):
    work.write("w.asm", GOOD)
    done = work.run("-l", "no/such/folder/w.txt", "w.asm")
    check(done.returncode == 1, "exit status %d" % done.returncode)
    check("CANNOT WRITE LISTING FILE no/such/folder/w.txt: No such file or directory"
          in done.stdout, "the console gives no reason:\n" + done.stdout)
    check("no/such/folder/w.txt: error: cannot write: No such file or directory" in done.stderr,
          "stderr gives no reason:\n" + done.stderr)


def case_write_failing_midway_is_reported(work):
    # Outputs larger than the file size the process may write: writes fail part of the way
    # (SIGXFSZ ignored, so they fail with EFBIG instead of ending the process).
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 16, 1 << 16))

    work.write("w.asm", "; large outputs\n" + " DS 0FFFFH,55H\n" * 4 + " END\n")
    done = subprocess.run([work.binary, "w.asm"], cwd=work.path, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace", timeout=LIMIT, preexec_fn=limit_file_size)
    check(done.returncode == 1, "exit status %d" % done.returncode)
    for kind, name in (("LISTING", "w.txt"), ("HEX", "w.hex")):
        check("CANNOT WRITE %s FILE %s: File too large" % (kind, name) in done.stdout,
              "the console gives no reason for %s:\n%s" % (name, done.stdout))
        check("%s: error: cannot write: File too large" % name in done.stderr,
              "stderr gives no reason for %s:\n%s" % (name, done.stderr))
        check(work.read(name) is None, "a partial %s was left" % name)
    check(not work.leftovers(), "temporary files left: %s" % work.leftovers())


def case_killed_run_leaves_no_partial_hex(work):
    # About 40 MB of HEX text: a kill while it is written must leave the older file whole (or,
    # had the run finished, the new file whole), never a part of one.
    work.write("big.asm", "; many bytes\n" + " DS 0FFFFH,55H\n" * 200 + " END\n")
    complete_old = OLD_HEX
    hit = False
    for attempt in range(5):
        work.write("big.hex", complete_old)
        process = subprocess.Popen([work.binary, "--no-listing", "big.asm"], cwd=work.path,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + LIMIT
        while process.poll() is None and time.monotonic() < deadline:
            try:
                changed = os.path.getsize(work.file("big.hex")) != len(complete_old)
            except FileNotFoundError:
                changed = True
            if changed or any(name.startswith(".big.hex.") for name in os.listdir(work.path)):
                time.sleep(0.02 * attempt)  # a little later into the file each time
                process.send_signal(signal.SIGKILL)
                hit = True
                break
            time.sleep(0.001)
        process.wait(timeout=LIMIT)
        data = work.read("big.hex")
        if data is not None and data != complete_old:
            check(data.endswith(":00000001FF\n") and len(data) > 30000000,
                  "a partial HEX file of %d bytes was left" % len(data))
        for name in work.leftovers():
            os.remove(work.file(name))  # what a killed run cannot clean up
    check(hit, "the run was never caught writing its HEX file")


CASES = {name[len("case_"):]: function for name, function in sorted(globals().items())
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()
    if options.list:
        print("\n".join(CASES))
        return 0
    names = [options.case] if options.case else list(CASES)
    failures = 0
    for name in names:
        work = Work(os.path.abspath(options.binary))
        try:
            CASES[name](work)
            print("ok  ", name)
        except Failure as failure:
            failures += 1
            print("FAIL", name)
            print("  " + str(failure).replace("\n", "\n  "))
        finally:
            work.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
