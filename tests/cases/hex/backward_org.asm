; ORG forward closes a run with its partial record; ORG backwards starts a second run over the same addresses
        DB      1,2,3
        ORG     0100H
        DB      4,5
        ORG     0001H
        DB      9
        END
