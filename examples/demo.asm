; demo.asm - copies a message to a buffer and counts its length
        ORG     8000H
START:  LD      HL,MSG          ; source
        LD      DE,BUFFER       ; destination
        LD      BC,MSGLEN
        LDIR
        LD      A,MSGLEN
        LD      (COUNT),A
LOOP:   DEC     A
        JR      NZ,LOOP
        HALT
MSG:    DB      'HELLO, Z80!',0DH,0AH
MSGEND:
MSGLEN  EQU     MSGEND-MSG
COUNT:  DS      1
BUFFER: DS      16
        END     START
