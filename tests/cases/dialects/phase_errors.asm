; .PHASE errors: a nested .PHASE, .DEPHASE without .PHASE, an address not known yet; PHASE and DEPHASE without the dot are the same words
	ORG	100H
	PHASE	8000H
	.PHASE	9000H
	NOP
	DEPHASE
	.DEPHASE
	.PHASE	LATER
	NOP
LATER:	END
