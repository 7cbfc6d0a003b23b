; every label of a macro body gets its suffix whatever its length (not @ or ?? names); only whole names are replaced
LOOPER EQU 1234H
DELAY MACRO
L1: LD B,10
LOOP: DJNZ LOOP
 DEC C
 JR NZ,L1
 CALL LOOPER
 ENDM
ENTRY MACRO
@KEEP: NOP
 ENDM
 ORG 0
 DELAY
 DELAY
 ENTRY
 JP LOOPER
 JP @KEEP
 END
