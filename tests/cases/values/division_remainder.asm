; '/' between whole numbers that leaves a remainder is warned wherever it stands: the fraction
; goes on into the expression, so this is not the next page boundary
        ORG     208H
        ORG     (($+255)/256)*256
        DB      $ AND 0FFH
        ORG     ($+255) AND 0FF00H      ; the mask: silent, a page boundary
        DB      8/4, 6/4*4
        END
