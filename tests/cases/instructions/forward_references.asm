; Forward references patched in the second pass: word, byte, byte after a literal displacement, displacement, relative, RST LATER
        ORG 100H
START:  LD HL,TABLE     ; word
        LD A,COUNT      ; byte
        LD (IX+10H),COUNT ; byte after a literal displacement ending in 0
        LD B,(IY+OFS)   ; displacement
        JR NZ,DONE      ; relative, forward
        DJNZ START      ; relative, backward: known at once
        RST LATER       ; restart number not yet known
        CALL Z,TABLE
        JP $            ; $ is the statement's own address
DONE:   RET
TABLE:  DW 1234H
COUNT   EQU 7
OFS     EQU -4
LATER   EQU 7
        END
