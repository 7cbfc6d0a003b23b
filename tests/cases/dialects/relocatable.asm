; relocatable code is refused with one clear error naming the statement, .PHASE too; NAME = expression never redefines an EQU or a label
	CSEG
	EXTRN	PRINT
	CALL	PRINT
	DSEG
X	EQU	1
X	=	2
	.PHASE	0D000H
	.DEPHASE
	END
