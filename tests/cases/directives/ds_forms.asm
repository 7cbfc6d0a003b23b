; DS: reserved runs (no bytes without a fill value), a zero count (warning, no label), the address after a reservation
        ORG     300H
BUF:    DS      3
STARS:  DS      2,'*'
FF:     DS      2,0FFH
NONE:   DS      0
        DEFS    1
AFTER:  DB      1
        END
