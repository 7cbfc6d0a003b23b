; without END no HEX file is written: an error at the last line, counted, and the run fails
        DB      1,2,3
