; a lone name in column 1 is a label (warning 231 when nothing names it); % binary where a value starts, MOD elsewhere; << and >>
	ORG	100H
START
	LD	A,%00101010
	LD	B,(%11 + %1) * 2
	LD	C,7 % 3
	LD	HL,1 << 12 | 80H >> 4
	JP	START
UNUSED
	END
