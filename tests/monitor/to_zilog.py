#!/usr/bin/env python3
"""Translates monitor.asm, line by line, into the Zilog syntax that pasmo reads.

usage: to_zilog.py SOURCE OUTPUT

The translation is mechanical and knows nothing of how z80masm reads the source: comments go,
"!" lines become one statement per line, a name in the first column is a label (a colon is
added), 8080 mnemonics become their Zilog forms, the accumulator written out in AND/OR/XOR/CP
is dropped, a restart number 0-7 becomes its address, macro parameters and repeat dummies lose
their "&", IRP lists lose their angle brackets, and the labels defined in a macro body are
declared LOCAL (pasmo's way of giving each call its own copy).
"""

import re
import sys

PAIRS = {"B": "BC", "D": "DE", "H": "HL", "SP": "SP", "PSW": "AF"}
CONDITIONS = {"NZ": "NZ", "Z": "Z", "NC": "NC", "C": "C", "PO": "PO", "PE": "PE", "P": "P",
              "M": "M"}
ALU_REGISTER = {"ANA": "AND", "XRA": "XOR", "ORA": "OR", "CMP": "CP", "SUB": "SUB"}
ALU_IMMEDIATE = {"ADI": "ADD A,", "ACI": "ADC A,", "SUI": "SUB ", "SBI": "SBC A,",
                 "ANI": "AND ", "XRI": "XOR ", "ORI": "OR ", "CPI": "CP "}
NO_OPERAND = {"RLC": "RLCA", "RRC": "RRCA", "RAL": "RLA", "RAR": "RRA", "CMA": "CPL",
              "STC": "SCF", "CMC": "CCF", "HLT": "HALT", "XCHG": "EX DE,HL",
              "XTHL": "EX (SP),HL", "PCHL": "JP (HL)", "SPHL": "LD SP,HL"}
DIRECTIVES = {"EQU", "MACRO", "ENDM", "REPT", "IRP", "LOCAL", "DB", "DW", "DS", "ORG", "END",
              "IF", "ELSE", "ENDIF"}


def is_af_apostrophe(text, i):
    return (i >= 2 and text[i - 2:i].upper() == "AF"
            and (i == 2 or not (text[i - 3].isalnum() or text[i - 3] in "_$?@.")))


def split_outside_quotes(text, separator):
    """Pieces of `text` between separators outside strings, and the comment after ';'."""
    pieces, piece, quoted = [], "", False
    for i, ch in enumerate(text):
        if ch == "'" and (quoted or not is_af_apostrophe(text, i)):
            quoted = not quoted
        elif not quoted and ch == ";":
            break
        elif not quoted and ch == separator:
            pieces.append(piece)
            piece = ""
            continue
        piece += ch
    pieces.append(piece)
    return pieces


def register(name):
    return "(HL)" if name == "M" else name


def translate(statement, macros):
    statement = statement.replace("&", "")  # the program writes "&" only before parameters
    words = statement.split(None, 1)
    if not words:
        return statement
    mnemonic = words[0].upper()
    operands = words[1].strip() if len(words) > 1 else ""
    parts = [part.strip() for part in operands.split(",")] if operands else []
    if mnemonic in macros or mnemonic in DIRECTIVES:
        if mnemonic == "IRP":
            operands = operands.replace("<", "").replace(">", "")
        return "%s %s" % (mnemonic, operands) if operands else mnemonic
    if mnemonic in NO_OPERAND and not operands:
        return NO_OPERAND[mnemonic]
    if mnemonic == "MOV":
        return "LD %s,%s" % (register(parts[0]), register(parts[1]))
    if mnemonic == "MVI":
        return "LD %s,%s" % (register(parts[0]), operands.split(",", 1)[1].strip())
    if mnemonic == "LXI":
        return "LD %s,%s" % (PAIRS[parts[0]], operands.split(",", 1)[1].strip())
    if mnemonic in ("LDAX", "STAX"):
        memory = "(%s)" % PAIRS[operands]
        return "LD A,%s" % memory if mnemonic == "LDAX" else "LD %s,A" % memory
    if mnemonic in ("LDA", "STA", "LHLD", "SHLD"):
        return {"LDA": "LD A,(%s)", "STA": "LD (%s),A", "LHLD": "LD HL,(%s)",
                "SHLD": "LD (%s),HL"}[mnemonic] % operands
    if mnemonic in ("INX", "DCX", "DAD"):
        return {"INX": "INC %s", "DCX": "DEC %s", "DAD": "ADD HL,%s"}[mnemonic] % PAIRS[operands]
    if mnemonic in ("INR", "DCR"):
        return ("INC %s" if mnemonic == "INR" else "DEC %s") % register(operands)
    if mnemonic in ("PUSH", "POP") and operands in PAIRS:
        return "%s %s" % (mnemonic, PAIRS[operands])
    if mnemonic in ALU_REGISTER and len(parts) == 1:
        return "%s %s" % (ALU_REGISTER[mnemonic], register(operands))
    if mnemonic in ("ADD", "ADC", "SBB") and len(parts) == 1:
        return "%s A,%s" % ({"SBB": "SBC"}.get(mnemonic, mnemonic), register(operands))
    if mnemonic in ("AND", "OR", "XOR", "CP") and len(parts) == 2 and parts[0] == "A":
        return "%s %s" % (mnemonic, operands.split(",", 1)[1].strip())
    if mnemonic in ALU_IMMEDIATE and operands:
        return ALU_IMMEDIATE[mnemonic] + operands
    if mnemonic == "JMP":
        return "JP " + operands
    if mnemonic[0] in "JCR" and mnemonic[1:] in CONDITIONS and mnemonic not in ("CP", "JP"):
        kind = {"J": "JP", "C": "CALL", "R": "RET"}[mnemonic[0]]
        condition = CONDITIONS[mnemonic[1:]]
        return "%s %s,%s" % (kind, condition, operands) if operands else "%s %s" % (kind,
                                                                                 condition)
    if mnemonic in ("IN", "OUT") and "," not in operands and "(" not in operands:
        return "IN A,(%s)" % operands if mnemonic == "IN" else "OUT (%s),A" % operands
    if mnemonic == "RST" and re.fullmatch(r"[0-7]", operands):
        return "RST %d" % (int(operands) * 8)
    return statement.strip()


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="latin-1") as handle:
        lines = handle.read().split("\n")
    macros = {line.split()[0] for line in lines
              if len(line.split()) > 1 and line.split()[1].upper() == "MACRO"}
    output, in_macro = [], None
    for line in lines:
        statements = split_outside_quotes(line, "!")
        label = None
        first = statements[0]
        if first[:1] not in ("", " ", "\t", ";"):
            match = re.match(r"([A-Za-z?@][A-Za-z0-9_$?@]*):?\s*", first)
            label = match.group(1)
            statements[0] = first[match.end():]
        statements = [s.strip() for s in statements if s.strip()]
        keyword = statements[0].split()[0].upper() if statements else ""
        if keyword == "MACRO":
            in_macro = [label + " " + translate(statements[0], macros)]
            output.append(in_macro)
            continue
        if in_macro is not None:
            if keyword == "ENDM" and _closes(in_macro):
                in_macro.append("ENDM")
                in_macro = None
                continue
            target = in_macro
        else:
            target = output
        if label is not None:
            if keyword == "EQU":
                target.append("%s %s" % (label, translate(statements[0], macros)))
                continue
            target.append(label + ":")
            if in_macro is not None:
                target.insert(1, " LOCAL " + label)
        for statement in statements:
            target.append(" " + translate(statement, macros))
    text = []
    for item in output:
        text.extend(item if isinstance(item, list) else [item])
    with open(sys.argv[2], "w") as handle:
        handle.write("\n".join(text) + "\n")


def _closes(body):
    """True when an ENDM now closes the macro: the blocks opened in its body are all closed."""
    depth = 0
    for statement in body[1:]:
        word = statement.split()[0].upper() if statement.split() else ""
        if word in ("REPT", "IRP"):
            depth += 1
        elif word == "ENDM":
            depth -= 1
    return depth == 0


if __name__ == "__main__":
    main()
