; --cpu 8085: CP and JP are call and jump on plus (F4, F2, as z80dasm reads them: CALL P / JP P), RIM and SIM are taken, Z80 forms with 8080 opcodes pass
        ORG     100H
L:      CP      L
        JP      L
        RIM
        SIM
        LD      A,B
        MOV     B,A
        CPI     5
        END
