; A program for the editor server's tests: a macro library, an included file and an error.
        MACLIB  MACROS
        INCLUDE "defs.inc"
        ORG     START
BEGIN:  LD      A,COUNT         ; the count from defs.inc
        LOADHL  TABLE
LOOP:   DEC     A
        JR      NZ,LOOP
        BADMAC  3
        JP      BEGIN
TABLE:  DB      1,2,3
        END
