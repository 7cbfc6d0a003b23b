; &NAME of a LOCAL name is replaced like NAME (the & goes), each call with its own label
WAIT MACRO
 LOCAL LAB
&LAB: DJNZ &LAB
 JR LAB
 ENDM
 ORG 0
 WAIT
 WAIT
 END
