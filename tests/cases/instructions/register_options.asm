; Register options: \REG_SUB symbols and \REG_OFFSET letters with offsets, their limits, and both switched off again
R1      EQU 'C'
R2      EQU 67
RF      EQU 'F'
Q       EQU 'D'
        OPTIONS \REG_SUB \REG_OFFSET
        LD A,R1         ; LD A,C
        LD R2,A         ; LD C,A
        LD A,Q          ; LD A,D
        LD A,'Q'        ; a quoted Q is a character constant
        LD A,RF         ; F is no register: the operand stays undefined
        LD B+1,A        ; LD C,A
        LD A,B+2        ; LD A,D
        LD A,L+2        ; LD A,A
        LD A,H+2        ; M: error 6
        LD C-1,E+1      ; LD B,H
        LD HL,TABLE+1   ; left alone
        INC HL
        LD A,(IX+1)     ; left alone
        LD B+9,A        ; beyond A: no register, error 8
        LD B+1,LABEL    ; LD C,LABEL: the L of LABEL is no register
        OPTIONS
        LD A,R1         ; switched off: R1 is the value 67
        LD B+1,A        ; error 8
TABLE:  DB 1,2
LABEL   EQU 5
        END
