; an IF (or IFDEF) still open at the end of the source is error 32 on its IF statement
 NOP
 IF 1
 DB 1
 IF 0
 DB 2
 ENDIF
 IFDEF NOTHING
 NOP
