; macros that call each other without end stop the first pass at 255 levels: no listing, no HEX file
PING MACRO
 PONG
 ENDM
PONG MACRO
 PING
 ENDM
 PING
 END
