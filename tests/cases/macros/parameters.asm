; macro arguments: a missing argument (warning 201), a <...> group, a %expression, a ^& escape, two commas in a row, a doubled quote inside a DB string
PUT MACRO FIRST,SECOND
 DB &FIRST
 DB &SECOND,^&FIRST
 ENDM
LIST3 MACRO A,B,C
 DB &A,&C
 ENDM
TEXT MACRO WORDS
 DB '&WORDS'
 ENDM
FIRST EQU 0EEH
 ORG 200H
 PUT 1,2
 PUT 3
 PUT <4,5>,6
 PUT %3*4,13
 LIST3 7,,8
 TEXT IT''S
 TEXT OK
 END
