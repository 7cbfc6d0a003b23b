; a run that reaches 10000H ends its record there and goes on at 0000 in a new record
        ORG     0FFF8H
        DB      'ABCDEFGHIJ'
        DB      1
        END
