; without END no HEX file is written and an older one is left as it was
        DB      1,2,3
