; EXITM ends the innermost macro call or repeat block at once, REPT included: nothing after it runs and no further repetition starts
 ORG 0
CNT SET 0
 REPT 5
 DB 1
 IF CNT EQ 2
 EXITM
 ENDIF
 DB 2
CNT SET CNT+1
 ENDM
 DB 0EEH
N SET 0
 REPT 65535
N SET N+1
 IF N EQ 3
 EXITM
 ENDIF
 ENDM
 DB N
 IRP X,<1,2,3>
 DB &X
 IF &X EQ 2
 EXITM
 ENDIF
 DB 10H+&X
 ENDM
M MACRO V
 DB &V
 IF &V
 EXITM
 ENDIF
 DB 0FFH
 ENDM
 M 0
 M 7
 DB 0EEH
 END
