; --cpu z180: the Z80's undocumented forms and the 8085's RIM are refused by name, documented forms and 8080 mnemonics pass
        ORG     100H
L:      DJNZ    L
        LD      A,B
        MOV     A,M
        RIM
        SLL     B
        LD      IXH,5
        IN      F,(C)
        LDIR
        END
