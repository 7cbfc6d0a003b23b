; LOCAL names become ??0001 and ??0002 in two calls; a label defined in the body becomes LOOP_1 and LOOP_2, and every use of it follows
DELAY MACRO COUNT
 LOCAL AGAIN
 LD B,&COUNT
AGAIN: DJNZ AGAIN
LOOP: DEC A
 JR NZ,LOOP
 ENDM
 ORG 0
 DELAY 10
 DELAY 20
 JP LOOP_2
 END
