; a second ELSE in one IF is an error, and the part after it is skipped
        ORG 0
        IF 1
        DB 1
        ELSE
        DB 2
        ELSE
        DB 3
        ENDIF
        IF 0
        DB 4
        ELSE
        DB 5
        ELSE
        DB 6
        ENDIF
        IF 0
        IF 1
        ELSE
        ELSE
        ENDIF
        ENDIF
        END
