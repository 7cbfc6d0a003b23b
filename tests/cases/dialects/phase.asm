; .PHASE: labels and $ take the phase address while bytes are placed where the program stands; .DEPHASE returns $ to the placing address
	ORG	100H
	LD	HL,CODE
	LD	BC,CODEND-CODE
CODE:
	.PHASE	8000H
RUN:	JR	RUN2
	DW	$
RUN2:	JP	RUN
	.DEPHASE
CODEND:	DW	$
	END
