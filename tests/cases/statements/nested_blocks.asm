; nested IRP, IRPC in IRPC, and IRP around a call of a macro that uses IRP: each block substitutes its own dummy
 ORG 0
 IRP X,<1,2>
 IRP Y,<3,4>
 DB &X*10H+&Y
 ENDM
 ENDM
 IRPC X,56
 IRPC Y,78
 DB &X&&Y&H
 ENDM
 ENDM
PAIR MACRO V
 IRP X,<0,1>
 DB &V+&X
 ENDM
 ENDM
 IRP X,<10H,20H>
 PAIR &X
 DB &X
 ENDM
 REPT 2
 IRP X,<0AH,0BH>
 DB &X
 ENDM
 ENDM
 END
