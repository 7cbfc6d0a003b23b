; a macro argument left out gives warning 202 and no bytes in DB, DW and DS; the statements of an expansion arrive trimmed
M MACRO P,Q
 DB &P
 DW &Q
 DS &Q
 DB 1
 ENDM
 ORG 0
 M 5
 M 6,2
 END
