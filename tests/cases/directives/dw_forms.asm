; DW: words low byte first, a forward reference patched in the second pass, characters, a too long string
        ORG     200H
        DW      1234H,5
TABLE:  DW      LATER,$,LATER+1
        DW      'AB','A'
        DW      'ABC',7
        DEFW    0FFFFH
LATER   EQU     0BEEFH
        END
