; index displacements given by symbols, defined before and after use, inside the opcode and as the operand byte
OFS     EQU     3
        LD      (IX+OFS),5
        LD      (IY-OFS),0
        BIT     2,(IX+FWD)
        SET     1,(IY-OFS)
        LD      (IX+FWD),LATER
        LD      A,(IX+FWD)
        RES     7,(IX+OFS*2)
        LD      (IX+NOWHERE),1
        LD      (IX+BIG),1
FWD     EQU     4
LATER   EQU     0AAH
BIG     EQU     200
        END
