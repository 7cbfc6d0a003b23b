; Values the first pass needs: ORG, DS count and fill, REPT count and SET with a later name are error 30; IF with a later name is false with warning 207; IFDEF and IFNDEF
        ORG     100H
EARLY   EQU     1
        ORG     TYPO            ; error 30: the address stays 100H
        DS      LATER           ; error 30, nothing reserved
        DS      2,LATER         ; error 30
        REPT    LATER           ; error 30: the block is left out
        NOP
        ENDM
V       SET     LATER           ; error 30
        IF      LATER           ; false, warning 207
        DB      1
        ELSE
        DB      2
        ENDIF
        IFDEF   EARLY           ; true: defined above this point
        DB      3
        ENDIF
        IFDEF   LATER           ; false: not defined at this point
        DB      4
        ELSE
        DB      5
        ENDIF
        IFNDEF  LATER           ; true
        DB      6
        IFNDEF  EARLY           ; false, nested
        DB      7
        ENDIF
        ENDIF
        IF      0
        IFDEF   EARLY           ; inside a skipped block: skipped to its ENDIF
        DB      8
        ELSE
        DB      9
        ENDIF
        ENDIF
        IFDEF                   ; no name: error 4, taken as false
        DB      10
        ENDIF
X:      DS      0               ; warning 203, and X is defined here
        DB      LOW X
LATER   EQU     2
        END
