; a statement of more than 16 bytes is cut at 16-byte boundaries counted from the start of its run
        ORG     10H
        DB      0AAH,0BBH,0CCH
        DB      'THIS IS A LONG MESSAGE'
        DB      0
        END
