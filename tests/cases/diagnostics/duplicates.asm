; a label or macro defined twice is named, with a note at its first definition (in the included file, in the source)
	ORG 0
	INCLUDE part.inc
HERE:	NOP
TWICE	MACRO
	NOP
	ENDM
TWICE	MACRO
	ENDM
N	EQU 1
N	EQU 2
	END
