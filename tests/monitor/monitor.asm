; MINIMON - a small serial monitor for an 8080/Z80 board, written the way such monitors were:
; labels in the first column without colons, several statements on a line with "!", 8080 and
; Z80 mnemonics side by side, restarts by address and table-building macros.
;
; Commands (one letter, then hexadecimal arguments):
;   D ssss eeee   dump memory          F ssss eeee bb   fill memory
;   G aaaa        go to aaaa           S aaaa           substitute memory
;   M ssss eeee dddd  move memory      I pp / O pp bb   port input / output
;
CR      EQU     0DH             ; carriage return
LF      EQU     0AH             ; line feed
ESC     EQU     1BH
BS      EQU     08H
SPACE   EQU     ' '
UDATA   EQU     10H             ; UART data port
USTAT   EQU     11H             ; UART status port
TXRDY   EQU     01H             ; transmitter empty
RXRDY   EQU     02H             ; receiver full
STACK   EQU     0FF00H
BUFLEN  EQU     40
RV      EQU     38H             ; breakpoint restart
B3      EQU     3               ; bit of the echo flag
K       EQU     4               ; size of a register save slot
FLAGS   EQU     0FF10H

; Prints the character C as a literal (one statement per character keeps the calls short).
PUTCH   MACRO   CHAR
        MVI     C,&CHAR
        CALL    CONOUT
        ENDM

; A table of CNT copies of the items, each item plus the base: IRP inside REPT.
RTABLE  MACRO   BASE,CNT
        REPT    &CNT
        IRP     X,<0,1,2,3>
        DB      &BASE+&X
        ENDM
        ENDM
        ENDM

; Waits until the status bit is set, with a private loop label.
WAITB   MACRO   PORT,MASK
WT      IN      &PORT
        ANI     &MASK
        JZ      WT
        ENDM

; Compares A with each character and jumps to the routine of the same position.
CMDJ    MACRO   CH,TARGET
        CPI     &CH
        JZ      &TARGET
        ENDM

        ORG     0000H
COLD    DI
        JMP     START
        DB      0,0,0,0         ; pad to the next restart
RST1    JMP     CONOUT          ; RST 8: print C
        DB      0,0,0,0,0
RST2    JMP     CONIN           ; RST 10H: read A
        DB      0,0,0,0,0
        ORG     38H
BRKPT   PUSH    PSW ! PUSH B ! PUSH D ! PUSH H
        EX      AF,AF'          ; keep the alternate flags for the dump
        EXX
        LXI     H,BRKMSG
        CALL    PRINT
        EXX
        EX      AF,AF' ; swap back
        POP     H ! POP D ! POP B ! POP PSW
        JMP     WARM

        ORG     100H
START   LXI     SP,STACK
        CALL    UINIT
        LXI     H,SIGNON
        CALL    PRINT
WARM    LXI     SP,STACK
        LXI     H,PROMPT
        CALL    PRINT
        CALL    GETLIN
        LXI     H,LINBUF
        CALL    SKIPSP
        MOV     A,M
        ORA     A
        JZ      WARM
        INX     H
        CMDJ    'D',DUMP
        CMDJ    'F',FILL
        CMDJ    'G',GOTO
        CMDJ    'S',SUBST
        CMDJ    'M',MOVE
        CMDJ    'I',PORTIN
        CMDJ    'O',PORTOUT
        CPI     'B' ! JZ BREAK
ERROR   LXI     H,ERRMSG
        CALL    PRINT
        JMP     WARM

; ---- console ----
UINIT   MVI     A,3
        OUT     USTAT           ; master reset
        MVI     A,15H
        OUT     USTAT
        LXI     H,FLAGS
        SET     B3,(HL)         ; echo on
        RET

CONOUT  WAITB   USTAT,TXRDY
        MOV     A,C
        OUT     UDATA
        RET

CONIN   WAITB   USTAT,RXRDY
        IN      UDATA
        AND     A,7FH           ; seven bits
        RET

; Prints the text at HL up to a zero byte.
PRINT   MOV     A,M ! ORA A ! RZ
        MOV     C,A
        RST     8
        INX     H
        JMP     PRINT

CRLF    PUTCH   CR
        PUTCH   LF
        RET

; Reads a line into LINBUF, upper case, ended by a zero byte.
GETLIN  LXI     H,LINBUF
        MVI     B,0
GL1     RST     10H
        CPI     CR
        JZ      GL3
        CPI     BS
        JZ      GL2
        CPI     ESC
        JZ      WARM
        CP      A,'a'
        JR      C,GL1A
        AND     A,0DFH          ; to upper case
GL1A    MOV     C,A
        MOV     A,B
        CPI     BUFLEN-1
        JNC     GL1
        MOV     M,C
        INX     H ! INR B
        LXI     D,FLAGS
        LDAX    D
        BIT     B3,A
        JR      Z,GL1
        RST     1               ; echo
        JMP     GL1
GL2     MOV     A,B ! ORA A ! JZ GL1
        DCX     H ! DCR B
        PUTCH   BS
        JMP     GL1
GL3     MVI     M,0
        JMP     CRLF

; Skips blanks at HL.
SKIPSP  MOV     A,M
        CPI     SPACE
        RNZ
        INX     H
        JR      SKIPSP

; Reads a hexadecimal number at HL into DE; carry set when there is none.
GETHEX  CALL    SKIPSP
        LXI     D,0
        MVI     B,0
GH1     MOV     A,M
        CALL    HEXVAL
        JC      GH2
        XCHG
        DAD     H ! DAD H ! DAD H ! DAD H
        OR      A,L
        MOV     L,A
        XCHG
        INX     H
        INR     B
        JMP     GH1
GH2     MOV     A,B
        CPI     1
        RET

; The value of the hexadecimal digit in A, or carry set.
HEXVAL  SUI     '0'
        RC
        CPI     10
        CMC ! RNC
        SUI     'A'-'0'-10
        CPI     10
        RC
        CPI     16
        CMC
        RET

; Prints A as two hexadecimal digits.
PHEX    PUSH    PSW
        RRC ! RRC ! RRC ! RRC
        CALL    PNIB
        POP     PSW
PNIB    ANI     0FH
        ADI     90H
        DAA
        ACI     40H
        DAA
        MOV     C,A
        RST     RST1
        RET

; Prints HL as four digits and a blank.
PADDR   MOV     A,H ! CALL PHEX
        MOV     A,L ! CALL PHEX
        PUTCH   SPACE
        RET

; ---- commands ----
DUMP    CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        POP     H
DM1     CALL    PADDR
        MVI     B,16
DM2     MOV     A,M
        CALL    PHEX
        PUTCH   SPACE
        INX     H
        DJNZ    DM2
        CALL    CRLF
        MOV     A,L ! SUB E
        MOV     A,H ! SBB D
        JC      DM1
        JMP     WARM

FILL    CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        MOV     C,E
        POP     D
        POP     H
FL1     MOV     M,C
        MOV     A,L
        CMP     E
        JNZ     FL2
        MOV     A,H
        CMP     D
        JZ      WARM
FL2     INX     H
        JMP     FL1

GOTO    CALL    GETHEX ! JC ERROR
        XCHG
        PCHL

SUBST   CALL    GETHEX ! JC ERROR
        XCHG
SB1     CALL    PADDR
        MOV     A,M
        CALL    PHEX
        PUTCH   '-'
        PUSH    H
        CALL    GETLIN
        LXI     H,LINBUF
        CALL    GETHEX
        POP     H
        JC      WARM
        MOV     M,E
        INX     H
        JMP     SB1

MOVE    CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        POP     B
        POP     H
        PUSH    D
        MOV     A,C ! SUB L ! MOV C,A
        MOV     A,B ! SBC A,H ! MOV B,A
        INX     B
        POP     D
        LDIR
        JMP     WARM

PORTIN  CALL    GETHEX ! JC ERROR
        MOV     C,E
        IN      A,(C)
        CALL    PHEX
        CALL    CRLF
        JMP     WARM

PORTOUT CALL    GETHEX ! JC ERROR
        PUSH    D
        CALL    GETHEX ! JC ERROR
        MOV     A,E
        POP     B
        OUT     (C),A
        JMP     WARM

; Sets a breakpoint: the byte at the address becomes RST 38H.
BREAK   CALL    GETHEX ! JC ERROR
        XCHG
        MOV     A,M
        STA     SAVED
        MVI     M,0FFH
        LD      IX,REGS
        LD      (IX+0),L
        LD      (IX+1),H
        LD      (IX+K*2),A
        LD      (IX+(K*2)+1),0
        LD      IY,REGS
        LD      L,(IY+K)
        LD      H,(IY+K+1)
        JMP     WARM

; Restores the byte under the breakpoint.
CLRBRK  NOP ! NOP
        LHLD    REGS
        LDA     SAVED
        MOV     M,A
        XOR     A,A
        STA     SAVED
        RST     RV

; Counts the bits of A into B.
BITS    MVI     B,0
        MVI     C,8
BT1     RAL
        JNC     BT2
        INR     B
BT2     DCR     C
        JNZ     BT1
        RET

; Checksums HL for BC bytes into A.
CKSUM   XRA     A
        MOV     D,A
CK1     ADD     M
        INX     H
        DCX     B
        MOV     E,A
        MOV     A,B ! ORA C
        MOV     A,E
        JNZ     CK1
        RET

; ---- data ----
SIGNON  DB      CR,LF,'MINIMON 1.0',CR,LF,0
PROMPT  DB      CR,LF,'>',0
ERRMSG  DB      ' ?',CR,LF,0
BRKMSG  DB      CR,LF,'*BREAK*',CR,LF,0
HEXTAB  RTABLE  30H,2
HEXTB2  RTABLE  41H,1
LAB3:DB 3
X1:EQU 5
        DB      X1
        REPT    2
        IRP     Y,<1,2>
        DW      &Y*100H+SIGNON
        ENDM
        ENDM
SAVED   DS      1
REGS    DS      2*K
LINBUF  DS      BUFLEN
        END     COLD
