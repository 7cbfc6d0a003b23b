; END in an INCLUDEd file ends only that file: the source goes on after the INCLUDE
        ORG 0
        INCLUDE part.inc
        DB 1
        END
