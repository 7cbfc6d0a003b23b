; operands no form takes name the mnemonic and the operands; an unknown mnemonic names the word
	ORG 0
	LD HL,A
	EX DE,BC
	RST 9
	ld a,(ix)
	JP 1,2
	IM 3
	lx a
LOOP:	DJNZZ LOOP
	NOP
	END
