; labels and LOCAL names inside REPT are fresh in each repetition; a macro called inside a block expands in each repetition; a block inside a block
FILL MACRO VALUE
 DB &VALUE
 ENDM
 ORG 0
 REPT 2
 LOCAL SKIP
 JR SKIP
LOOP: DJNZ LOOP
SKIP: NOP
 ENDM
N SET 0
 REPT 2
N SET N+1
 FILL N
 ENDM
 REPT 2
 IRPC C,XY
 DB '&C'
 ENDM
 ENDM
 END
