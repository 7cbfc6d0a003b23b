; a byte operand still undefined in the second pass: error 21 when it comes from a macro expansion, 8 otherwise
LOADA   MACRO   VALUE
        LD      A,VALUE
        ENDM
        LOADA   5
        LOADA   9
        LD      A,UNKNOWN
        END
