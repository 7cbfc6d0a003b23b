; Relative jumps and index displacements out of range: errors 28 and 29, in the pass that knows the value
        ORG 0
        JR FAR          ; forward, known in the second pass: 28
        JR $+129        ; the farthest forward
        JR $-126        ; the farthest back
        JR $+130        ; 28
        DJNZ 200        ; a plain number is the displacement itself: 28
        JR -2           ; a plain displacement back to itself
        LD A,(IX+127)
        LD A,(IX+128)   ; 29
        LD (IY-129),0   ; 29, a literal displacement
        LD B,(IY+FARD)  ; 29 in the second pass
        ORG 100H
FAR:    NOP
FARD    EQU 200
        END
