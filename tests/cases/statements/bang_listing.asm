; every statement of a "!" line is listed with its own bytes and diagnostics, whatever the position of EQU or SET
 ORG 0
 LD A,1 ! X EQU 5
Y EQU 1 ! LD B,2
 LD (IX+200),A ! NOP ! Z SET 3
 NOP ! LD C,UNKNOWN
 DB X,Y,Z
 END
