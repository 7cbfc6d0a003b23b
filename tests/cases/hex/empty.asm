; a program without bytes: an empty record at the address of END and a memory size of 0
        ORG     1234H
        END
