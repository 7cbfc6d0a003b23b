; Expression values: unsigned 16 bits, XOR at OR's level, HIGH/LOW on any term, division warning, number notations, commas in brackets
ADR     EQU     34C0H
LBL     EQU     1234H
SPL     EQU     10H
        ORG     100H
        DW      0FFFFH XOR 0FFH         ; 00 FF
        DW      0C000H SHR 4            ; 00 0C
        DW      0FFFFH SHR 8, -1 SHR 8  ; FF 00 FF 00
        DW      NOT 0, 0FFFFH GT 0      ; FF FF 01 00
        DW      2*3 XOR 1, 10-1 XOR 0FFH ; 07 00 F6 00
        DW      1 OR 2 XOR 3            ; 00 00
        DW      1730+SPL-8000H          ; D2 86
        DW      -7/2                    ; FC FF, warning 206
        LD      A,ADR/256               ; 3E 35, warning 206
        LD      A,HIGH ADR              ; 3E 34
        LD      A,ADR SHR 8             ; 3E 34
        DW      HIGH(LBL+100H), HIGH 1234H, HIGH($) ; 13 00 12 00 01 00
        DB      HIGH LBL+1, LOW LBL     ; 13 34
        LD      BC,65536                ; error 9
        LD      A,$FF                   ; 3E FF
        LD      HL,$C000                ; 21 00 C0
        DW      0b1010, 0x1F, 0B1H      ; 0A 00 1F 00 B1 00
        DW      0B1D                    ; error 6
        DB      12G                     ; error 6
        DW      POW(2,10)               ; 00 04
        DB      1,(2,3)                 ; the bracket is one operand: error 7
        LD      (IX+128),A              ; error 29: displacements stay signed
        ORG     ($+255) AND 0FF00H      ; the next 256-byte boundary
ALIGNED: NOP
        END
