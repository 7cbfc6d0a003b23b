; Error 15: an unknown mnemonic emits nothing and leaves the address, and its label is still defined
        ORG 200H
HERE:   FROB A,B
THERE:  NOP
        LONELY          ; an indented name without ':' is no label
        JP HERE
        END
