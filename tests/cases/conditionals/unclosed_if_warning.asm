; an IF left open is error 32 even when its line carries a warning; a false one skips the rest, END included
        ORG 0
        IF 7/2          ; warning 206 on its own, true
        NOP
        IF FOO          ; warning 207 on its own (FOO undefined), false
        NOP
        END
