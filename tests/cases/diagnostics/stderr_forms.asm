; stderr lines: main-file error, nested macro note chain, library macro, warning, undefined name
        MACLIB  TOOLS
INNER   MACRO   P
        LD      A,(IX+&P)
        ENDM
OUTER   MACRO
        INNER   200
        ENDM
START:  LD      A,FOO
        XYZ
        OUTER
        SEND    1
        DS      0
        REPT    2
        JR      FAR
        ENDM
        END
