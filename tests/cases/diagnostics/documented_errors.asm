; the documented diagnostics: SET without a value, a label starting with a digit, a stray ENDM,
; a macro parameter written without its '&', an unterminated double-quoted string
        ORG     0
N       SET
1ABC    EQU     2
10      NOP                     ; a line number followed by a blank is still dropped
        ENDM
M       MACRO   X
        DB      X
        ENDM
        M       5
        DB      "open
        DB      'open
        END
