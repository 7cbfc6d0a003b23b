; a mnemonic is never a label without a colon: a directive word after it is its operand, a name (CALL END, JP IF, JP ENDM in a macro body); RLD MACRO still defines a macro that RLD then calls
 ORG 100H
end: RET
 CALL END
 LD HL,X
X: DB 0
 JP IF
if: NOP
RLD MACRO
 JP ENDM
 ENDM
 RLD
endm: HALT
 END
