; --dialect mac: an operator word that is a whole operand names a label or EQU (OUT LOW, JZ LT); inside an expression it stays the operator
	ORG	100H
LOW	EQU	79H
	OUT	LOW
	JZ	LT
	MVI	A,LOW 1234H
LT:	NOP
	END
