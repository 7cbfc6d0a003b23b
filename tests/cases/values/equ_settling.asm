; EQUs naming what comes later settle at the end of the first pass (chains, $), cycles are error 31, an unknown name error 8
        ORG 100H
        LD A,X
        DB X, Y
X       EQU Y+1
HERE    EQU $+ZZ
        DW HERE
Y       EQU W*2
W       EQU 5
ZZ       EQU 3
        LD A,X
C1      EQU C2+1
C2      EQU C1+1
U       EQU NOSUCH+1
        END
