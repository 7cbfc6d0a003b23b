; --dialect mac: parameters by name and joined by &, body labels without suffix, IRP/IRPC dummies by name, 8080 register names as values, a mnemonic named by EQU
	ORG	100H
DEFV	MACRO	DN,VAL
	LOCAL	SKIP
	JMP	SKIP
V&DN:	DB	VAL,'DN','&DN'
SKIP:
CSV&DN:	DW	V&DN
	ENDM
OUTP	MACRO	R
	DB	0EDH,R*8+41H
	ENDM
	DEFV	0,5
	DEFV	1,6
	OUTP	D
	IRP	X,<B,C,A>
	DB	X
	ENDM
	IRPC	X,AB
	DB	'&X',X
	ENDM
SUB	EQU	26
	DB	SUB,SP,PSW,M
	SUB	E
	LXI	H,CSV0
	LXI	H,V1
	END
