; the processor directives: .8080 reads CP and JP as call and jump on plus and refuses DJNZ, .8085 takes RIM, .Z180 refuses SLL, .Z80 returns to the Z80
        ORG     100H
L:      CP      L
        .8080
        CP      L
        JP      L
        DJNZ    L
        RIM
        .8085
        RIM
        .Z180
        SLL     B
        CP      L
        .Z80
        SLL     B
        CP      L
        END
