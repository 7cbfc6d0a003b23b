; a program without symbols: the label table has its two heading lines and no rows
 ORG 8
 DB 0C9H
 DW 1234H
 END
