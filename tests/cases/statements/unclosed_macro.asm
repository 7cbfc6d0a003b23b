; a macro definition still open at the end of the source is error 32 on its MACRO statement
 NOP
M MACRO
 DB 1
 END
