; a label on a macro's ENDM names the address after the body in each call (a LOCAL name there is made unique per call)
	ORG	100H
SKIP	MACRO	N
	LOCAL	PAST
	JP	PAST
	DB	&N
PAST:	ENDM
	SKIP	1
	SKIP	2
	END
