; a repeat block still open at the end of the source is error 32 on its REPT statement
 NOP
 REPT 2
 DB 1
 END
