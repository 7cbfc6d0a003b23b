; serial_plain.asm - serial.asm for BOARD 2 and DEBUG 0 with every macro, block and condition
; written out by hand, for an independent assembler (pasmo) to check the bytes of serial.asm.
DATAP   EQU     10H
STATP   EQU     11H
TXRDY   EQU     02H

        ORG     100H
START:  LD      SP,STACK
        CALL    INIT
        LD      HL,GREETING
        CALL    PUTS
        LD      HL,SQUARES
        LD      B,SQCOUNT
NEXT:   LD      A,(HL)
        CALL    PUTHEX
        INC     HL
        DJNZ    NEXT
        HALT

INIT:   LD      A,3
        OUT     (STATP),A
        LD      A,15H
        OUT     (STATP),A
        RET

PUTS:   LD      A,(HL)
        OR      A
        RET     Z
        CALL    PUTC
        INC     HL
        JR      PUTS

PUTHEX: PUSH    BC
        LD      C,A
        RRA
        RRA
        RRA
        RRA
        CALL    DIGIT
        LD      A,C
        CALL    DIGIT
        POP     BC
        RET
DIGIT:  AND     0FH
        ADD     A,90H
        DAA
        ADC     A,40H
        DAA

PUTC:   PUSH    AF
POLL:   IN      A,(STATP)
        AND     TXRDY
        JR      Z,POLL
        POP     AF
        OUT     (DATAP),A
        RET

GREETING:
        DB      'Hello from the Z80!',0DH,0AH,0

SQUARES:
        DB      1,4,9,16,25,36,49,64
SQCOUNT EQU     $-SQUARES

        DS      32
STACK:
        END     START
