; EQU, SET and DEFL: values, an EQU naming a later symbol, SET changing a value, duplicates, bad names
COUNT   EQU     5
C2:     EQU     COUNT*2
X       EQU     Y
Y       EQU     3
N       SET     1
N       SET     N+1
M       DEFL    4
START:  DB      N,M,X,Y
START:  DB      0
 1ABC   EQU     2
        SET     5
LONG$NAME EQU   1
        DW      START,LONGNAME
        END
