; seventeen contiguous bytes from 0100H: a full record and a one-byte record
        ORG     0100H
        DB      0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
        END
