; directives of the 8080-era assemblers: no-ops, listing controls, $ control lines, .COMMENT, the M80 conditions, NAME = expression, the words as names
$-MACRO
	NAME	'PROG'
	ASEG
	PUBLIC	START
	ENTRY	START
	SUBTTL	The program
	.XLIST
	.LIST
	EJECT
	.PRINTX	/assembling/
	.COMMENT \ everything here,
	LD A,99 even this,
	is a comment \
	ORG	100H
COUNT	=	2
COUNT	=	COUNT+1
START:	IFT	COUNT EQ 3
	DB	1
	ENDC
	IFF	COUNT
	DB	0EEH
	ENDIF
	IFE	COUNT-3
	DB	2
	ENDIF
	IFB	<>
	DB	3
	ENDIF
	IFNB	<X>
	DB	4
	ENDIF
	IFIDN	<AB>,<AB>
	DB	5
	ENDIF
	IFDIF	<AB>,<AC>
	DB	6
	ENDIF
	IF1
	DB	7
	ELSE
	DB	0EEH
	ENDIF
	IF2
	DB	8
	ENDIF
LIST	EQU	9
NAME:	DB	LIST
ENTRY	LD	A,LIST
	CALL	ENTRY
	END
