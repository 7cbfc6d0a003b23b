; SET b,r with a bit expression is the instruction; the accumulator written out in AND/OR/XOR/CP is dropped; text after the single operand is error 8
B3 EQU 3
 ORG 0
 SET B3,A
 SET B3,(HL)
 SET B3+1,(IX+2)
 RES B3,B
LB2 SET 3,A
FLAG SET 3
 AND A,0DFH
 CP A,1
 XOR A,B
 OR A,C
 CP A,(HL)
 AND A
 SUB A,5
 AND 0DFH,3
 INC B,C
 DW LB2,FLAG
 END
