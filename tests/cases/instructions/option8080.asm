; The 8080 option switches CP, JP and CPI between their Z80 and 8080 meanings statement by statement; other 8080 mnemonics always work
        CP 5
        JP 1234H
        CPI 3           ; with an operand: the 8080 compare immediate in either mode
        MVI M,5
        LXI SP,1000H
        OPTIONS \8080
        CP 5            ; call if plus
        JP 1234H        ; jump if plus
        JP NZ,1234H     ; with a condition JP stays the Z80 jump
        CPI 3           ; compare immediate
        CMP B
        OPTIONS
        CP 5
        END
