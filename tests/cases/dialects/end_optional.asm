; --end-optional: the end of the source acts as END, with a warning
	ORG	0
	LD	A,7/2
	NOP
