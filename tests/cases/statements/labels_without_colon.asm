; labels without a colon before instructions and macro calls, NAME: directly followed by its statement; a lone name in column 1 is a label (warning 231 when unused); a register in the label field stays an error
 ORG 100H
LOOP NOP
LOOP2 LD A,B
LAB3:DB 3
X:EQU 5
 LD A,X
MAC MACRO V
 DB &V
 ENDM
CALLER MAC 7
CALLER2: MAC 8
CALLER3:MAC 9
Y SET 5
LB2 SET 3,A
MOVER MOV A,M
NOTHING
B NOP
NOT NOP
 JP LOOP
 JP CALLER2
 DW CALLER3,LB2,MOVER,Y
 END
