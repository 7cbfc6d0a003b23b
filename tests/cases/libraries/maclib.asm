; two libraries in a row: the first ends with END (the line after it is not read), the second at the end of its file; library lines number on; a lower-case file name is found
 MACLIB FIRST.LIB
 MACLIB SECOND.LIB
 ORG 0
 LOAD 5
 STORE 1234H
 END
