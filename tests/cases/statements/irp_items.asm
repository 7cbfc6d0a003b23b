; IRP items split only at commas outside quotes; &P& joins a macro parameter to the text around it
 ORG 0
 IRP X,<'A,B',C,'D'>
 DB &X
 ENDM
HEXB MACRO P
 DB &P&H,0&P&0H
 ENDM
 HEXB 12
 HEXB 3
 END
