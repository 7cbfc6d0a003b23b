; whole-line comments are listed as written; a trailing comment ends each statement line once
* a star comment
;
 ORG 10H ; origin
   ; an indented comment

 DB 1 ! DB 2 ; two statements
 END
