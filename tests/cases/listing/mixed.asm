; a small mixed program: comments, symbols, code with forward references, data, and the sorted label table
*
* Copy a message to the screen buffer
*
SCREEN  EQU 4000H       ; screen buffer
COUNT   SET 13
        ORG 100H
START:  LD HL,MESSAGE   ; source
        LD DE,SCREEN
        LD BC,COUNT
        LDIR
        CALL DELAY ! HALT
DELAY:  LD B,0FFH
WAIT:   DJNZ WAIT
        RET
MESSAGE: DB 'HELLO, WORLD',0DH
        DW START,MESSAGE
        DS 4
        END START
