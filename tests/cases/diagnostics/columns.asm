; the column of a diagnostic: the byte where the offending word or operand starts, a tab counting as one, after a line number, in lower case, after "!", in the second pass; none past 254 leading blanks
	ORG 0
start:	ld	hl,a
100 frob 1
	NOP ! JP 1,2 ! LD A,later ! LD B,nowhere
  DB 1, 2, 300
start:	NOP
	JR	start+200
                                                                                                                                                                                                                                                                                                            LD Q,1
LATER	EQU 5
	END
