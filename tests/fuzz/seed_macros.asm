; seed: macros, blocks, conditionals and a library-free program
STEP EQU 2
FILL MACRO N,V
 LOCAL L
L: REPT &N
 DB &V
 ENDM
 ENDM
 IF STEP GT 1
 FILL 3,0AAH
 ELSE
 NOP
 ENDIF
 IRPC C,XYZ
 DB '&C'
 ENDM
 IRP R,<B,C,D>
 INC R
 ENDM
 LD HL,$+STEP*3 ! JR NZ,$
 END
