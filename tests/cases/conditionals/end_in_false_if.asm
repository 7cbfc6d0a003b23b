; an END inside a false IF ends the first pass but is not the program's END: the listing is written, the HEX file is not
 DB 1
 IF 0
 END
 ENDIF
 DB 2
