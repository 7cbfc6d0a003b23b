#!/usr/bin/env python3
"""Hostile-input cases: each source is generated here, assembled by the real binary in a scratch
folder under a time limit, and must end by itself (exit status 0 or 1, never a signal) with the
diagnostic the case names.

    run_hostile.py --binary build/z80masm [--case NAME ...] [--list]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 10.0  # seconds per case, in the sanitizer build as well

MB = 1 << 20


def db_list():
    text = " DB " + ",".join(["12H"] * (MB // 4)) + "\n END\n"
    return {"src.asm": text.encode()}


def long_expression():
    # 1 MB of operators whose value is 1.
    return {"src.asm": (" LD A," + "0+" * (MB // 2) + "1\n END\n").encode()}


def long_comment():
    return {"src.asm": (" NOP ;" + "X" * MB + "\n END\n").encode()}


def random_line():
    # Line ends become blanks: one line of every other byte value.
    line = random.Random(9).randbytes(MB).translate(bytes.maketrans(b"\n\r", b"  "))
    return {"src.asm": b" NOP\n" + line + b"\n END\n"}


def random_file():
    return {"src.asm": random.Random(10).randbytes(MB)}


def no_line_end():
    return {"src.asm": b" LD A,1\n END"}


def nul_and_high_bytes():
    return {"src.asm": b" LD A,1\x00\n\x00\x00\n DB 'A\x80\xff'\n L\xe9: NOP\n\xfe\xff\n END\n"}


def nested_ifs():
    depth = 10000
    return {"src.asm": (" IF 1\n" * depth + " NOP\n" + " ENDIF\n" * depth + " END\n").encode()}


def nested_brackets():
    depth = 10000
    return {"src.asm": (" DB 1+" + "(" * depth + "1" + ")" * depth + "\n END\n").encode()}


def nested_operations():
    depth = 10000
    return {"src.asm": (" DB " + "1+(" * depth + "1" + ")" * depth + "\n END\n").encode()}


def mutual_recursion():
    return {"src.asm": b"PING MACRO\n PONG\n ENDM\nPONG MACRO\n PING\n ENDM\n PING\n END\n"}


def repeat_through_macro(count):
    def make():
        return {"src.asm": ("INNER MACRO\n REPT %d\n NOP\n ENDM\n ENDM\n"
                            " REPT %d\n INNER\n ENDM\n END\n" % (count, count)).encode()}
    return make


def empty_block_in_large_block():
    # The inner block has no lines: 30000 times 65535 empty rounds, no statement produced.
    return {"src.asm": b" REPT 30000\n REPT 0FFFFH\n ENDM\n ENDM\n NOP\n END\n"}


def maclib_missing():
    return {"src.asm": b" MACLIB NOSUCH.LIB\n NOP\n END\n"}


def maclib_folder():
    return {"src.asm": b" MACLIB LIBDIR\n NOP\n END\n", "LIBDIR/": None}


def maclib_device():
    return {"src.asm": b" MACLIB '../../../../../../../../dev/zero'\n NOP\n END\n"}


def maclib_itself():
    return {"src.asm": b" MACLIB SRC.ASM\n NOP\n END\n"}


def listing_blocked():
    return {"src.asm": b" NOP\n END\n", "src.txt/": None}


def hex_blocked():
    return {"src.asm": b" NOP\n END\n", "src.hex/": None}


TOO_LARGE = "MACRO AND REPEAT EXPANSIONS TOO LARGE"
MACLIB_FAILED = "MACLIB Invalid path"

# name: (files, exit status, texts the console must hold, texts the HEX file must hold)
CASES = {
    "db_list_1mb": (db_list, 0, ["NO ERRORS FOUND"], [":1000100012121212121212121212121212121212C0"]),
    # Each operator of a chain is one level of the expression tree: refused past 256.
    "expression_1mb": (long_expression, 1, ["Nesting too deep in expression"], []),
    "comment_1mb": (long_comment, 0, ["NO ERRORS FOUND"], [":0100000000FF"]),
    # A CP/M end-of-file byte in the line ends the text before END: the missing END counts too.
    "random_line_1mb": (random_line, 1, ["Number Errors Detected =   2\n2,2,\n"], []),
    "random_file_1mb": (random_file, 1, ["ERRORS DETECTED IN ASSEMBLY"], []),
    "no_line_end": (no_line_end, 0, ["NO ERRORS FOUND"], [":020000003E01BF"]),
    "nul_and_high_bytes": (nul_and_high_bytes, 1, ["Number Errors Detected =   3\n2,4,5,\n"], []),
    "nested_ifs_10000": (nested_ifs, 0, ["NO ERRORS FOUND"], [":0100000000FF"]),
    # Brackets around a single value are taken off without recursion: 1+1.
    "nested_brackets_10000": (nested_brackets, 0, ["NO ERRORS FOUND"], [":0100000002FD"]),
    "nested_operations_10000": (nested_operations, 1, ["Nesting too deep in expression"], []),
    "mutual_macro_recursion": (mutual_recursion, 1, ["MACRO CALLS NESTED TOO DEEPLY"], []),
    "rept_65535_through_macro": (repeat_through_macro(65535), 1, [TOO_LARGE], []),
    "rept_32767_through_macro": (repeat_through_macro(32767), 1, [TOO_LARGE], []),
    "empty_block_in_large_block": (empty_block_in_large_block, 0, ["NO ERRORS FOUND"],
                                   [":0100000000FF"]),
    "maclib_missing": (maclib_missing, 1, [MACLIB_FAILED], []),
    "maclib_folder": (maclib_folder, 1, [MACLIB_FAILED], []),
    "maclib_device": (maclib_device, 1, [MACLIB_FAILED], []),
    # The source names itself on its first line: a library may not open another.
    "maclib_itself": (maclib_itself, 1, ["READING MACRO LIBRARY FILE LINES", MACLIB_FAILED], []),
    "listing_not_writable": (listing_blocked, 1, ["CANNOT WRITE LISTING FILE src.txt: Is a directory :"], []),
    "hex_not_writable": (hex_blocked, 1, ["CANNOT WRITE HEX FILE src.hex: Is a directory :"], []),
}


def run_case(binary, name):
    make, status, texts, hex_texts = CASES[name]
    folder = tempfile.mkdtemp(prefix="z80masm-hostile-")
    try:
        for file_name, content in make().items():
            path = os.path.join(folder, file_name)
            if content is None:
                os.makedirs(path)
            else:
                with open(path, "wb") as out:
                    out.write(content)
        started = time.monotonic()
        try:
            done = subprocess.run([binary, "src.asm"], cwd=folder, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return ["did not finish in %.0f s" % TIME_LIMIT]
        seconds = time.monotonic() - started
        console = done.stdout.decode("latin-1")
        failures = []
        if done.returncode != status:
            failures.append("exit status %d, expected %d" % (done.returncode, status))
        for text in texts:
            if text not in console:
                failures.append("console lacks %r" % text)
        hex_path = os.path.join(folder, "src.hex")
        hex_text = ""
        if os.path.isfile(hex_path):
            with open(hex_path, encoding="latin-1") as hex_file:
                hex_text = hex_file.read()
        for text in hex_texts:
            if text not in hex_text:
                failures.append("HEX file lacks %r (it begins %r)" % (text, hex_text[:200]))
        if failures:
            failures.append("console ends: " + console[-1500:])
        print("%s: %.2f s, status %d" % (name, seconds, done.returncode))
        return failures
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", action="append", default=[])
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    names = args.case or list(CASES)
    failed = 0
    for name in names:
        failures = run_case(os.path.abspath(args.binary), name)
        for failure in failures:
            print("%s: %s" % (name, failure))
        failed += bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
