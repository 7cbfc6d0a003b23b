; IF1/IF2: both true, their ELSE parts skipped; warning 232 once per ELSE part that would emit bytes or define a name, none for one that would not
	ORG	100H
	IF1
	DB	1
	ELSE
	DB	2
X:	NOP
	ENDIF
	IF2
	NOP
	ELSE
	IF	0
	ENDIF
	ENDIF
	IF1
	ELSE
	IF	1
Y	EQU	5
	ENDIF
	ENDIF
	IF	0
	IF2
	ELSE
	DB	3
	ENDIF
	ENDIF
	END
