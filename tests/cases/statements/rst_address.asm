; RST takes a restart number 0-7 or its address 8, 10H ... 38H, also through a symbol defined before or after; anything else is error 8 with no byte
RV EQU 38H
 ORG 0
 RST 0
 RST 8
 RST 10H
 RST RV
 RST 7
 RST 38H
 RST 3
 RST LATER
 RST 9
 RST 40H
 RST BAD
 NOP
LATER EQU 20H
BAD EQU 41H
 END
