; REPT 3, REPT 0, a REPT count that evaluates to 0 (error 6), IRPC with a <...> group, IRP ended by EXITM in its second repetition
 ORG 100H
 REPT 3
 NOP
 ENDM
 REPT 0
 HALT
 ENDM
ZERO EQU 0
 REPT ZERO
 HALT
 ENDM
 IRPC CH,A<BC>D
 DB '&CH'
 ENDM
 IRP V,<1,2,3>
 DB &V
 IF &V EQ 2
 EXITM
 ENDIF
 DB 0
 ENDM
 END
