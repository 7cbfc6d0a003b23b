; an instruction that takes no operand with text after it is error 33 and emits nothing; CPI with an operand is the 8080 compare immediate in either mode
 ORG 0
 LDD A,B
 NOP 5
 EXX X
 CMA 1
 LDIR ; a comment is no operand
 CPI 'D'
 CPI 5+1
 CPI
 RLC
 HALT
 OPTIONS \8080
 CPI 'D'
 CPI
 END
