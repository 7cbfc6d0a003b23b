; a label longer than 20 characters pushes the rest of its table row to the right
A_VERY_LONG_LABEL_NAME_OF_30CH EQU 1
SHORT EQU 2
 END
