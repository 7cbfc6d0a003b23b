; nested IF/ELSE: an IF inside a false part (state 3) or in the ELSE part of a true one (state 5) is skipped whole; a second ELSE; IF 'A'; ELSE and ENDIF without IF warn
 ORG 100H
 IF 0
 DB 1
 IF 1 ; not evaluated: skipped whole
 DB 2
 ELSE
 DB 3
 ENDIF
 ELSE
 DB 4 ; assembled
 ENDIF
 IF 1
 DB 5 ; assembled
 ELSE
 IF 1 ; skipped whole
 DB 6
 ENDIF
 ELSE
 DB 7 ; a second ELSE part is skipped too
 ENDIF
 IF 0
 ELSE
 DB 8 ; the first ELSE part of a false IF
 ELSE
 DB 9
 ENDIF
 IF 'A' ; a quoted character: 65, true
 DB 'A'
 ENDIF
 IF 'A' EQ 'B'
 DB 0
 ENDIF
 ELSE ; no IF open: warning
 ENDIF ; warning
 DB 10
 END
