; --dialect m80: DC sets bit 7 of the last character; .Z80 and .8080 switch the mnemonics
	ORG	100H
	DC	'AB'
	DC	'X'
	.Z80
	LD	A,1
	JP	(HL)
	.8080
	MVI	A,2
	END
