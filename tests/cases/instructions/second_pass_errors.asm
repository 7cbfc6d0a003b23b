; Operands still undefined in the second pass: error 8 on word, byte, relative, displacement and RST operands; the placeholders stay zero
        ORG 0
        LD HL,NOWHERE
        LD A,NOWHERE
        JR NOWHERE
        LD A,(IX+NOWHERE)
        RST NOWHERE
DUP:    NOP
DUP:    LD A,LATER      ; the duplicate label keeps its error when LATER is found
LATER:  HALT
        END
