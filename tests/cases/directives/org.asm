; ORG with and without a label, ORG alone (an error), and a title in the listing header
        TITLE   'Org and Title'
        ORG     100H
        DB      1
HERE    ORG     8000H
        DB      2
        ORG
        DW      HERE
        END
