; serial.asm - sends a greeting and a table of squares on a serial port.
; The port macros come from a macro library; conditional assembly picks the board.
        MACLIB  PORTS.LIB

BOARD   EQU     2               ; 1: SIO at 80H, 2: ACIA at 10H
DEBUG   EQU     0               ; 1: also send a marker after the greeting

        IF      BOARD EQ 1
DATAP   EQU     80H
STATP   EQU     81H
TXRDY   EQU     04H
        ELSE
DATAP   EQU     10H
STATP   EQU     11H
TXRDY   EQU     02H
        ENDIF

        ORG     100H
START:  LD      SP,STACK
        CALL    INIT
        LD      HL,GREETING
        CALL    PUTS
        IF      DEBUG
        SEND    '!'
        ENDIF
        LD      HL,SQUARES
        LD      B,SQCOUNT
NEXT:   LD      A,(HL)
        CALL    PUTHEX
        INC     HL
        DJNZ    NEXT
        HALT

; Sets the port up for this board.
INIT:
        IF      BOARD EQ 1
        OUTB    STATP,18H       ; channel reset
        OUTB    STATP,4
        OUTB    STATP,44H       ; x16 clock, one stop bit
        ELSE
        OUTB    STATP,3         ; master reset
        OUTB    STATP,15H       ; 8 bits, no parity, /16
        ENDIF
        RET

; Sends the zero-ended text at HL.
PUTS:   LD      A,(HL)
        OR      A
        RET     Z
        CALL    PUTC
        INC     HL
        JR      PUTS

; Sends A as two hexadecimal digits (a label in front of a macro call would make it no call).
PUTHEX:
        SAVE    <BC>
        LD      C,A
        REPT    4
        RRA
        ENDM
        CALL    DIGIT
        LD      A,C
        CALL    DIGIT
        RESTORE <BC>
        RET
DIGIT:  AND     0FH
        ADD     A,90H           ; the classic DAA trick
        DAA
        ADC     A,40H
        DAA
                                ; falls through to PUTC

; Sends A when the transmitter is ready.
PUTC:   PUSH    AF
        WAITBIT STATP,TXRDY
        POP     AF
        OUT     (DATAP),A
        RET

GREETING:
        DB      'Hello from the Z80!',0DH,0AH,0

; The squares of 1 to 8, built at assembly time.
SQUARES:
N       SET     0
        REPT    8
N       SET     N+1
        DB      N*N
        ENDM
SQCOUNT EQU     $-SQUARES

        DS      32
STACK:
        END     START
