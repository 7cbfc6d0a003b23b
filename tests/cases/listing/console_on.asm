; with \CONSOLE_TXT_ON the console shows the listing in its own columns and the label table
 OPTIONS \CONSOLE_TXT_ON
* a whole-line comment is not echoed
SIZE EQU 3 ; symbol form
 ORG 100H
BUF: DS SIZE ; reserve
MSG: DB 'ABCDEFGHIJK'
 DS 0
 DW BUF,LATE
LATE EQU 0FFFFH
 END
