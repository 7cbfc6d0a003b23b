; a call inside a macro expands in place; a macro naming itself makes no call (error 15); a self-redefining macro; a definition inside a definition
BYTE MACRO V
 DB &V
 ENDM
PAIR MACRO A,B
 BYTE &A
 BYTE &B
 DB 3
 ENDM
SELF MACRO
 DB 4
 SELF
 ENDM
ONCE MACRO
 DB 0AAH ; first call only
ONCE MACRO
 DB 0BBH ; every call
 ENDM
 ENDM
OUTER MACRO
INNER MACRO
 DB 0CCH
 ENDM
 DB 0DDH
 ENDM
 ORG 0
 PAIR 1,2
 SELF
 ONCE
 ONCE
 OUTER
 INNER
 END
