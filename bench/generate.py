#!/usr/bin/env python3
"""Writes a large, deterministic Z80 assembly source for the benchmark.

The same seed and line count always give the same file. Two variants:

  plain  Z80 code in the syntax z80masm, pasmo and z80-unknown-coff-as all accept: labels with
         ':', EQU, ORG, DB/DW/DS, H-suffixed numbers beginning with a digit, simple expressions,
         every documented instruction family, forward and backward references and comments.
  macro  the same kind of code written with MACRO/LOCAL calls, REPT and IRP blocks; only
         z80masm reads it (for our own trend, not for the comparison).

The code is cut into chunks of 64 KB. Each chunk but the last is filled up to 64 KB with DS, so
chunk k begins at address k*10000H in every assembler without an ORG: z80-unknown-coff-as moves
forward in one section and never sees an ORG go backwards, while z80masm and pasmo keep only the
low 16 bits of an address and so start again at 0 (no ORG above 0FFFFH is needed, which z80masm
would reject). A label of chunk k > 0 is therefore referred to as a distance from the chunk's
start label (LABEL-Ck), which is the same number for all three; labels of chunk 0 and EQU
constants are referred to directly. A source whose code fits in one chunk (see --max-bytes)
assembles to the same image in every assembler, which the benchmark script checks against
pasmo's and z80-unknown-coff-as's binaries before timing anything.
"""

import argparse
import random
import sys

CHUNK_SIZE = 0x10000  # a chunk's code and filling
CHUNK_LIMIT = 0xFE00  # a new chunk starts once the code passes this; the rest is margin
LATE_CONSTANTS = 64  # EQU constants defined at the end of the source, used before it

REG8 = ["A", "B", "C", "D", "E", "H", "L"]
REG16 = ["BC", "DE", "HL", "SP"]
PUSH16 = ["BC", "DE", "HL", "AF"]
COND = ["NZ", "Z", "NC", "C", "PO", "PE", "P", "M"]
JR_COND = ["NZ", "Z", "NC", "C"]
ALU = ["ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "]
ROT = ["RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL"]
NO_OPERAND = [
    ("NOP", 1), ("DAA", 1), ("CPL", 1), ("CCF", 1), ("SCF", 1), ("EXX", 1), ("DI", 1),
    ("EI", 1), ("RLCA", 1), ("RRCA", 1), ("RLA", 1), ("RRA", 1), ("NEG", 2), ("RETI", 2),
    ("RETN", 2), ("RLD", 2), ("RRD", 2), ("LDI", 2), ("LDIR", 2), ("LDD", 2), ("LDDR", 2),
    ("CPI", 2), ("CPIR", 2), ("CPD", 2), ("CPDR", 2), ("INI", 2), ("INIR", 2), ("IND", 2),
    ("INDR", 2), ("OUTI", 2), ("OTIR", 2), ("OUTD", 2), ("OTDR", 2), ("HALT", 1),
    ("EX DE,HL", 1), ("EX AF,AF'", 1), ("EX (SP),HL", 1), ("EX (SP),IX", 2), ("JP (HL)", 1),
    ("JP (IX)", 2), ("JP (IY)", 2), ("LD SP,HL", 1), ("LD SP,IX", 2), ("LD A,I", 2),
    ("LD I,A", 2), ("LD A,R", 2), ("LD R,A", 2), ("LD A,(BC)", 1), ("LD A,(DE)", 1),
    ("LD (BC),A", 1), ("LD (DE),A", 1), ("RET", 1), ("IM 0", 2), ("IM 1", 2), ("IM 2", 2),
]


def hex8(value):
    """An H-suffixed byte that begins with a digit, as every peer reads it."""
    return "0%02XH" % value


def hex16(value):
    return "0%04XH" % value


class Generator:
    def __init__(self, seed, lines, variant, max_bytes):
        self.rng = random.Random(seed)
        self.total = lines
        self.variant = variant
        self.max_bytes = max_bytes
        self.out = []
        self.chunk = 0
        self.size = 0  # bytes emitted in the current chunk
        self.label_count = 0
        self.chunk_labels = []  # labels of the current chunk already defined
        self.last_label_at = None  # chunk offset of the last label defined
        self.pending = []  # labels of the current chunk referred to before their definition
        self.globals = []  # chunk-0 labels, referred to directly from anywhere
        self.constants = []  # EQU names defined so far
        self.macros_defined = False

    # ---- helpers -------------------------------------------------------------------------

    def emit(self, text, size=0):
        self.out.append(text)
        self.size += size

    def new_label(self):
        self.label_count += 1
        return "L%d" % self.label_count

    def address_of(self, label):
        """A reference to a label of the current chunk that every peer reads as the same number."""
        if self.chunk == 0:
            return label
        return "%s-C%d" % (label, self.chunk)

    def target(self):
        """A label to refer to: mostly backward, sometimes forward (defined a little later)."""
        rng = self.rng
        if self.pending and rng.random() < 0.3:
            return self.address_of(rng.choice(self.pending))
        if rng.random() < 0.25 or not self.chunk_labels:
            label = self.new_label()
            self.pending.append(label)
            return self.address_of(label)
        if self.globals and rng.random() < 0.2:
            return rng.choice(self.globals)
        return self.address_of(rng.choice(self.chunk_labels[-50:]))

    def value8(self):
        rng = self.rng
        choice = rng.random()
        if choice < 0.5:
            return hex8(rng.randrange(256))
        if choice < 0.75:
            return str(rng.randrange(256))
        if choice < 0.9:
            return "%d+%d" % (rng.randrange(100), rng.randrange(100))
        return "%s-%s" % (hex8(rng.randrange(128, 256)), hex8(rng.randrange(128)))

    def value16(self):
        rng = self.rng
        choice = rng.random()
        if choice < 0.3:
            return hex16(rng.randrange(65536))
        if choice < 0.5 and self.constants:
            return "%s*2+%d" % (rng.choice(self.constants), rng.randrange(16))
        if choice < 0.6:
            return "K%d" % rng.randrange(1, LATE_CONSTANTS + 1)
        return self.target()

    def comment(self):
        words = ["load", "store", "loop", "next byte", "count", "table entry", "flags", "check"]
        return " ; " + self.rng.choice(words)

    # ---- statements ----------------------------------------------------------------------

    def instruction(self):
        """One instruction and its size in bytes, from every documented family."""
        rng = self.rng
        r = rng.choice(REG8)
        s = rng.choice(REG8)
        d = rng.randrange(-128, 128)
        disp = "+%d" % d if d >= 0 else "-%d" % -d
        ix = rng.choice(["IX", "IY"])
        family = rng.randrange(24)
        if family <= 3:
            return "LD %s,%s" % (r, s), 1
        if family == 4:
            return "LD %s,%s" % (r, self.value8()), 2
        if family == 5:
            return rng.choice([("LD %s,(HL)" % r, 1), ("LD (HL),%s" % r, 1),
                               ("LD %s,(%s%s)" % (r, ix, disp), 3),
                               ("LD (%s%s),%s" % (ix, disp, r), 3),
                               ("LD (%s%s),%s" % (ix, disp, self.value8()), 4),
                               ("LD (HL),%s" % self.value8(), 2)])
        if family == 6:
            return "LD %s,%s" % (rng.choice(REG16), self.value16()), 3
        if family == 7:
            return rng.choice([("LD HL,(%s)" % self.value16(), 3), ("LD (%s),HL" % self.value16(), 3),
                               ("LD A,(%s)" % self.value16(), 3), ("LD (%s),A" % self.value16(), 3),
                               ("LD %s,(%s)" % (rng.choice(["BC", "DE", "SP"]), self.value16()), 4),
                               ("LD (%s),%s" % (self.value16(), rng.choice(["BC", "DE", "SP"])), 4),
                               ("LD %s,%s" % (ix, self.value16()), 4),
                               ("LD %s,(%s)" % (ix, self.value16()), 4)])
        if family <= 10:
            op = rng.choice(ALU)
            return rng.choice([(op + s, 1), (op + self.value8(), 2), (op + "(HL)", 1),
                               (op + "(%s%s)" % (ix, disp), 3)])
        if family == 11:
            op = rng.choice(["INC", "DEC"])
            return rng.choice([("%s %s" % (op, r), 1), ("%s (HL)" % op, 1),
                               ("%s (%s%s)" % (op, ix, disp), 3),
                               ("%s %s" % (op, rng.choice(REG16)), 1), ("%s %s" % (op, ix), 2)])
        if family == 12:
            return rng.choice([("ADD HL,%s" % rng.choice(REG16), 1),
                               ("ADC HL,%s" % rng.choice(REG16), 2),
                               ("SBC HL,%s" % rng.choice(REG16), 2),
                               ("ADD %s,%s" % (ix, rng.choice(["BC", "DE", "SP", ix])), 2)])
        if family == 13:
            op = rng.choice(["PUSH", "POP"])
            return rng.choice([("%s %s" % (op, rng.choice(PUSH16)), 1), ("%s %s" % (op, ix), 2)])
        if family == 14:
            op = rng.choice(ROT)
            return rng.choice([("%s %s" % (op, r), 2), ("%s (HL)" % op, 2),
                               ("%s (%s%s)" % (op, ix, disp), 4)])
        if family == 15:
            op = rng.choice(["BIT", "SET", "RES"])
            bit = rng.randrange(8)
            return rng.choice([("%s %d,%s" % (op, bit, r), 2), ("%s %d,(HL)" % (op, bit), 2),
                               ("%s %d,(%s%s)" % (op, bit, ix, disp), 4)])
        if family == 16:
            return rng.choice([("JP %s" % self.target(), 3),
                               ("JP %s,%s" % (rng.choice(COND), self.target()), 3)])
        if family == 17:
            return rng.choice([("CALL %s" % self.target(), 3),
                               ("CALL %s,%s" % (rng.choice(COND), self.target()), 3),
                               ("RET %s" % rng.choice(COND), 1),
                               ("RST %02XH" % (rng.randrange(8) * 8), 1)])
        if family == 18:
            return rng.choice([("IN A,(%s)" % hex8(rng.randrange(256)), 2),
                               ("OUT (%s),A" % hex8(rng.randrange(256)), 2),
                               ("IN %s,(C)" % r, 2), ("OUT (C),%s" % r, 2)])
        return rng.choice(NO_OPERAND)

    def relative_jump(self):
        """JR or DJNZ back to the last label, written only where it is in range."""
        rng = self.rng
        label = self.chunk_labels[-1]
        op = rng.choice(["JR %s" % label, "JR %s,%s" % (rng.choice(JR_COND), label),
                         "DJNZ %s" % label])
        return op, 2

    def data(self):
        rng = self.rng
        choice = rng.randrange(4)
        if choice == 0:
            values = [self.value8() for _ in range(rng.randrange(1, 9))]
            return "DB " + ",".join(values), len(values)
        if choice == 1:
            text = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789")
                           for _ in range(rng.randrange(1, 12)))
            return "DB '%s',0" % text, len(text) + 1
        if choice == 2:
            values = [self.value16() for _ in range(rng.randrange(1, 5))]
            return "DW " + ",".join(values), 2 * len(values)
        count = rng.randrange(1, 9)
        return "DS %d" % count, count

    def define_pending(self):
        """Defines one label that was referred to before, at the current address."""
        label = self.pending.pop(self.rng.randrange(len(self.pending)))
        self.define_label(label)

    def define_label(self, label):
        self.chunk_labels.append(label)
        self.last_label_at = self.size
        if self.chunk == 0:
            self.globals.append(label)

    def labelled(self, statement, size):
        label = self.new_label()
        self.define_label(label)
        self.emit("%s: %s" % (label, statement), size)

    def start_chunk(self):
        self.emit("")
        self.emit("; ---- chunk %d ----" % self.chunk)
        if self.chunk == 0:
            self.emit("        ORG 0")
        self.emit("C%d:" % self.chunk)
        self.size = 0
        self.chunk_labels = []
        self.last_label_at = None

    def end_chunk(self):
        for label in self.pending:
            self.define_label(label)
            self.emit("%s: NOP" % label, 1)
        self.pending = []
        if self.size > CHUNK_SIZE:
            raise RuntimeError("chunk %d holds %d bytes, more than 64 KB" % (self.chunk, self.size))
        self.chunk += 1

    def fill_chunk(self):
        """Fills the chunk up to 64 KB, so that the next one begins at a multiple of 10000H."""
        if self.size < CHUNK_SIZE:
            self.emit("        DS %d" % (CHUNK_SIZE - self.size), CHUNK_SIZE - self.size)

    def body_line(self):
        rng = self.rng
        choice = rng.random()
        if self.pending and choice < 0.06:
            self.define_pending()
            statement, size = self.instruction()
            self.emit("%s: %s" % (self.chunk_labels[-1], statement), size)
            return
        if choice < 0.12:
            statement, size = self.instruction()
            self.labelled(statement, size)
            return
        if choice < 0.16 and self.last_label_at is not None and self.size - self.last_label_at < 120:
            statement, size = self.relative_jump()
            self.emit("        " + statement, size)
            return
        if choice < 0.22:
            statement, size = self.data()
            self.emit("        " + statement, size)
            return
        if choice < 0.24:
            name = "E%d" % (len(self.constants) + 1)
            self.constants.append(name)
            self.emit("%s EQU %s" % (name, hex16(rng.randrange(0x7F00))))
            return
        if choice < 0.27:
            self.emit("; " + rng.choice(["set up the next block", "inner loop", "table walk"]))
            return
        statement, size = self.instruction()
        # z80masm reads the apostrophe of AF' as opening a string when a comment follows it.
        if rng.random() < 0.3 and "'" not in statement:
            statement += self.comment()
        self.emit("        " + statement, size)

    # ---- macro variant -------------------------------------------------------------------

    def define_macros(self):
        self.emit("COPY    MACRO SRC,DST,N")
        self.emit("        LOCAL AGAIN")
        self.emit("        LD HL,&SRC")
        self.emit("        LD DE,&DST")
        self.emit("        LD B,&N")
        self.emit("AGAIN:  LD A,(HL)")
        self.emit("        LD (DE),A")
        self.emit("        INC HL")
        self.emit("        INC DE")
        self.emit("        DJNZ AGAIN")
        self.emit("        ENDM")
        self.emit("FILL    MACRO VALUE")
        self.emit("        LD (IX+1),&VALUE")
        self.emit("        LD (IY-1),&VALUE")
        self.emit("        ENDM")

    def macro_line(self):
        rng = self.rng
        choice = rng.random()
        if choice < 0.15:
            self.emit("        COPY %s,%s,%d" % (self.value16(), self.value16(), rng.randrange(1, 200)),
                      14)
            return
        if choice < 0.25:
            self.emit("        FILL %s" % self.value8(), 8)
            return
        if choice < 0.30:
            count = rng.randrange(2, 6)
            self.emit("        REPT %d" % count)
            self.emit("        INC HL")
            self.emit("        LD (HL),%s" % self.value8())
            self.emit("        ENDM", 3 * count)
            return
        if choice < 0.35:
            regs = rng.sample(["B", "C", "D", "E", "H", "L"], 3)
            self.emit("        IRP R,<%s>" % ",".join(regs))
            self.emit("        LD &R,A")
            self.emit("        ENDM", 3)
            return
        self.body_line()

    # ---- the whole source ----------------------------------------------------------------

    def generate(self):
        rng = self.rng
        self.emit("; generated benchmark source: %s variant, %d lines" % (self.variant, self.total))
        if self.variant == "macro":
            self.define_macros()
        self.start_chunk()
        # Room for the labels still pending, the constants and END.
        while len(self.out) + len(self.pending) + LATE_CONSTANTS + 1 < self.total:
            if self.size > self.max_bytes:
                break
            if self.size > CHUNK_LIMIT:
                self.end_chunk()
                self.fill_chunk()
                self.start_chunk()
            if self.variant == "macro":
                self.macro_line()
            else:
                self.body_line()
        self.end_chunk()
        for number in range(1, LATE_CONSTANTS + 1):
            self.emit("K%d EQU %s" % (number, hex16(rng.randrange(65536))))
        self.emit("        END")
        return self.out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lines", type=int, required=True)
    parser.add_argument("--variant", choices=["plain", "macro"], default="plain")
    parser.add_argument("--max-bytes", type=lambda text: int(text, 0), default=1 << 30,
                        help="stop when the code reaches this size (for a source that fits 64 KB)")
    parser.add_argument("output", nargs="?", help="file to write (standard output if absent)")
    args = parser.parse_args()
    lines = Generator(args.seed, args.lines, args.variant, args.max_bytes).generate()
    text = "\n".join(lines) + "\n"
    if args.output:
        with open(args.output, "w", newline="\n") as handle:
            handle.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
