#!/usr/bin/env python3
"""Differential fuzzing of two z80masm binaries.

usage: scripts/difffuzz.py OLD_BINARY NEW_BINARY [--files N] [--lines N] [--seed N] [--keep DIR]

Generates N random sources, each a macro definition followed by random lines that mix every
mnemonic and directive family, OPTIONS statements switching the 8080 mnemonics and the
register options, labels with and without a colon, `!`, quotes, comments, line
numbers, lower case, macro calls and operands that cannot be evaluated. Each source is
assembled by both binaries and their listing, HEX, console and exit status compared, with the
time stamp and elapsed time masked. Sources that give different results are kept in the work
directory (a new temporary one unless --keep names one) and counted; the exit status is 1 when
any differ. Meant for changes that must not alter the outputs (refactoring, speed work).
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

MNEMONICS = (
    "LD ADD ADC SUB SBC AND OR XOR CP INC DEC JP JR CALL RET PUSH POP EX EXX DJNZ RST IN OUT "
    "BIT SET RES RL RR RLC RRC SLA SRA SRL SLL IM NOP HALT DI EI LDIR LDDR NEG DAA CPL CCF SCF "
    "RLA RRA RLCA RRCA MOV MVI LXI LDA STA LHLD SHLD DAD INX DCX INR DCR JMP JNZ JZ CNZ ORA ANA "
    "XRA CMP ADI SUI ORI ANI CPI DB DW DS DEFB DEFW DEFS DEFM EQU SET DEFL ORG IF ELSE ENDIF "
    "IFDEF IFNDEF MACRO ENDM LOCAL REPT IRP IRPC EXITM TITLE PAGE END HIGH LOW NUL NOT MOD SHL "
    "SHR"
).split()
REGISTERS = (
    "A B C D E H L I R HL DE BC SP AF AF' IX IY IXH IXL IYH IYL (HL) (C) (BC) (DE) (SP) "
    "(IX+3) (IY-2) (IX) NZ Z NC C PO PE P M"
).split()
VALUES = [
    "0", "1", "255", "0FFH", "8000H", "0FFFFH", "10B", "17O", "$", "$+3", "L1", "L2", "K3",
    "L1+1", "K3-L2", "HIGH L1", "LOW 1234H", "'A'", '"AB"', "'", '"', "2*3+1", "(1+2)", "-1",
    "SQR(4)", "X1", "1.5", "NUL", "&P", "R1", "B+1", "L+2", "C-1",
]
LABELS = ["L1", "L2", "K3", "X1", "LONGLABELNAME123", "l1", "a", "Q"]
MACRO = ["R1 EQU 'C'", "M1 MACRO P,Q", " LD A,&P", " DB Q", " ENDM"]
OPTIONS = ["\\8080", "\\8085", "\\REG_SUB", "\\REG_OFFSET"]


def operand():
    return random.choice(REGISTERS) if random.random() < 0.45 else random.choice(VALUES)


def statement():
    roll = random.random()
    if roll < 0.05:
        return random.choice(LABELS) + " EQU " + random.choice(VALUES)
    if roll < 0.065:
        return "OPTIONS " + " ".join(random.sample(OPTIONS, random.randint(0, 3)))
    if roll < 0.08:
        return "M1 " + ",".join(operand() for _ in range(random.randint(0, 3)))
    count = random.choice([0, 1, 1, 2, 2, 3])
    text = random.choice(MNEMONICS)
    if count:
        text += random.choice([" ", "\t", "  "])
        text += random.choice([",", ", "]).join(operand() for _ in range(count))
    return text


def line():
    if random.random() < 0.05:
        return random.choice(["; comment", "* star", "", "   ", "\t"])
    if random.random() < 0.3:
        text = random.choice(LABELS) + random.choice([":", "::", " ", ": ", ":\t"])
    else:
        text = random.choice([" ", "\t", "        "])
    text += statement()
    if random.random() < 0.1:
        text += " ! " + statement()
    if random.random() < 0.2:
        text += random.choice([" ; c", ";x!y 'q", " ;"])
    if random.random() < 0.03:
        text = str(random.randint(1, 999)) + text
    if random.random() < 0.02:
        text = text.lower()
    return text


def macro_line():
    """A body line for a random macro: any statement, often with a parameter or a LOCAL."""
    text = line()
    roll = random.random()
    if roll < 0.3:
        text += random.choice([",&P", " &Q", "+&P&1", " ^&P", ",'&Q'", " Q"])
    elif roll < 0.4:
        text = " LOCAL " + random.choice(["L1", "AG", "Q"])
    for word in ("ENDM", "MACRO"):
        text = text.replace(word, "NOP").replace(word.lower(), "nop")
    return text


def mask(text):
    return re.sub(rb"TIME STAMP:.*|IN [0-9.]+ secs", b"", text)


def assemble(binary, source, work):
    outputs = [os.path.join(work, "out." + extension) for extension in ("hex", "txt")]
    for path in outputs:
        if os.path.exists(path):
            os.remove(path)
    run = subprocess.run([binary, "-q", "-o", outputs[0], "-l", outputs[1], source],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    files = []
    for path in outputs:
        if os.path.exists(path):
            with open(path, "rb") as output:
                files.append(mask(output.read()))
        else:
            files.append(None)
    return run.returncode, mask(run.stdout), mask(run.stderr), files[0], files[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--lines", type=int, default=180)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep")
    parser.add_argument("--random-macro", action="store_true",
                        help="give M1 a body of random lines instead of the fixed one")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="difffuzz-")
    os.makedirs(work, exist_ok=True)
    different = 0
    for number in range(args.files):
        random.seed(args.seed * 100000 + number)
        macro = MACRO
        if args.random_macro:
            macro = MACRO[:2] + [macro_line() for _ in range(8)] + [" ENDM"]
        body = macro + [line() for _ in range(args.lines)] + [" END"]
        source = os.path.join(work, "f%d.asm" % number)
        with open(source, "w") as out:
            out.write("\n".join(body) + "\n")
        old = assemble(args.old, source, work)
        new = assemble(args.new, source, work)
        if old == new:
            os.remove(source)
            continue
        different += 1
        kept = os.path.join(work, "different%d.asm" % number)
        os.rename(source, kept)
        print("different: %s (exit status %d and %d)" % (kept, old[0], new[0]))
    print("%d files, %d different" % (args.files, different))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
