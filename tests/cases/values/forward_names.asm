; Names defined later: DB operands patched in the second pass, HIGH of a later name, names never defined
        ORG     100H
START:  DB      LEN,CR,LF       ; 0E 0D 0A
        DB      L2-$-1          ; bytes from here to L2, less one
        DB      HIGH FWD, LOW FWD
        LD      A,(HIGH FWD)+E1 ; 3E 57: the high byte of FWD, plus 1
MSG:    DB      'HELLO, WORLD',CR,LF
LEN     EQU     $-MSG
L2:     NOP
E1      EQU     1
        DB      NOSUCH          ; error 8 in the second pass
        DW      NOSUCH+1        ; error 8
        LD      A,NOSUCH        ; error 8
FWD     EQU     5678H
CR      EQU     0DH
LF      EQU     0AH
        END
