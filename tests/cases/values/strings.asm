; Strings and character constants: values anywhere, DB text only for a whole quoted string, double quotes, bytes above 7FH as the file holds them
        ORG     100H
        LD      A,'~'+1           ; 3E 7F
        LD      A,' '+1           ; 3E 21
        LD      A,1+'*'           ; 3E 2B
        LD      A,''''            ; 3E 27
        DB      'Z'-'A','A'+'B','''' ; 19 83 27
        DB      'cafÃ©',0            ; UTF-8: 63 61 66 C3 A9 00
        DB      'café',0             ; Latin-1: 63 61 66 E9 00
        DB      "Hi",0                  ; 48 69 00: the case is kept
        DB      "It's; ok!",0           ; an apostrophe, ; and ! inside double quotes are text
        DB      'say "hi"',0            ; a double quote inside apostrophes
        DW      'AB',"AB",'A'            ; 41 42 41 42 41 00
        DW      'ABC'                   ; error 12
        DB      'IT''S',"IT""S"        ; 49 54 27 53 49 54 22 53
        LD      A,"a"                   ; 3E 61
        CP      'a'+80H                ; FE E1
        END
