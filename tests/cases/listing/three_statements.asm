; three statements on one line: three listing lines with the same line number, each ending with the comment
 ORG 20H
ONE: DB 1 ! TWO: DB 2,3 ! THREE: DW 4 ; three at once
 END
