; an IF left open inside a macro call or repeat body is closed at its ENDM with warning 208; the code after it is assembled
DSK MACRO N
 IF &N GT 1
 DB &N
 IF &N GT 2
 DB 0
 ENDIF
 ENDM
 ORG 0
 DSK 3
 DSK 1
 REPT 2
 IF 0
 DB 0FFH
 ENDM
 NOP
 END
