; DB and its DEF forms: numbers, strings, doubled quotes, a trailing comma, values above 0FFH
        ORG     100H
NUMS:   DB      1,2,3
HELLO:  DB      'HELLO',0
ITS     DB      'IT''S'
        DB      1,
        DB      'A;B' ; the semicolon in quotes is no comment
        DB      1234H,-2
        DEFB    7
TEXT:   DEFM    'OK',0DH,0AH
        DB      'AB','A B'
        END
