; hello.asm - CP/M console output through BDOS 9 and 2, a macro, a loop and a call
BDOS    EQU     0005H
PRINT   EQU     9
CONOUT  EQU     2

SYSCALL MACRO   FUNCTION,ARGUMENT
        LD      C,&FUNCTION
        LD      DE,&ARGUMENT
        CALL    BDOS
        ENDM

        ORG     100H
START:  NOP
        SYSCALL PRINT,GREETING
        LD      B,10            ; the digits 0 to 9
        LD      A,'0'
DIGIT:  CALL    PUTCHR
        INC     A
        DJNZ    DIGIT
        SYSCALL PRINT,NEWLINE
        RET                     ; back to CP/M through the 0000H on the stack

PUTCHR: PUSH    AF              ; BDOS may change every register
        PUSH    BC
        LD      E,A
        LD      C,CONOUT
        CALL    BDOS
        POP     BC
        POP     AF
        RET

GREETING: DB    'Hello, world!',0DH,0AH,'$'
NEWLINE:  DB    0DH,0AH,'$'
        END     START
