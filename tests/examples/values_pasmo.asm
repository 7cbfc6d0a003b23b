; Forward names in DB, EQU chains defined after use, unsigned values, character constants,
; double-quoted strings and $FF: pasmo assembles this program to the same bytes.
BASE    EQU 1000H
        ORG 100H
START:  LD A,LEN
        DB LEN,CR,LF
        DB L2-$-1
        DW TOP,LAST
        LD HL,TOP+1
MSG:    DB "Hello, world;!",CR,LF
        DB 'It''s',0
        DB "It's",0
LEN     EQU $-MSG
        LD A,'~'+1
        LD A,' '+1
        LD A,1+'*'
        LD A,''''
        DB 'Z'-'A','A'+'B',"a"
        LD A,$FF
        LD BC,$C000
        LD HL,0C000H+1000H
        LD DE,0FFFFH-1
        LD A,-1
        DW -2,0FFFFH,8000H+7FFFH
        DB 0FFFFH AND 0FFH,0FFFFH-0FF00H
        DW 0C000H OR 0FFH,0FFFFH AND 8001H
        LD A,(IX-1)
        DB 'A'+80H
L2:     NOP
MID     EQU BASE+2000H
TOP     EQU MID+2
CR      EQU 0DH
LF      EQU 0AH
LAST:   DB 0
        END
