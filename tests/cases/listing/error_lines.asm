; errors on lines 7 and 19 give the list "7,19," after the count
 ORG 0
 DB 1
 DB 2
 DB 3
 DB 4
 DB 'UNCLOSED
 DB 5
 DB 6
 DB 7
 DB 8
 DB 9
 DB 10
 DB 11
 DB 12
 DB 13
 DB 14
 DB 15
X EQU
 END
