; IF NUL: true with nothing after it or with '', false with text; in a macro it tells whether an argument was given
 ORG 0
 IF NUL
 DB 1
 ENDIF
 IF NUL ''
 DB 2
 ENDIF
 IF NUL 'A'
 DB 3
 ENDIF
OPT MACRO FIRST,SECOND
 IF NUL &FIRST
 DB 0FFH ; no first argument
 ELSE
 DB &FIRST
 ENDIF
 IF NUL &SECOND
 ELSE
 DB &SECOND
 ENDIF
 ENDM
 OPT 4
 OPT 5,6
 OPT ,7
 END
