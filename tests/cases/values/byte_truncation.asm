; Byte operands outside -256..255 keep their low 8 bits with warning 205
        ORG 0
        DB 300, 255, -1, -256, -257, 0FFFFH
        LD (HL),138H
        LD A,-1
        LD A,'A'
        DB FWD
        OUT (300H),A
        JR $
        LD (IX+5),1FFH
        DB 'AB'
FWD     EQU 300
        END
