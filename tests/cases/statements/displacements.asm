; index displacements are expressions in every indexed form, brackets included, defined before or after use; out of range is error 29
A_B EQU 3
K EQU 4
 ORG 0
 LD L,(IY+A_B)
 LD L,(IX+K*2)
 LD A,(IY-'1')
 LD A,(IX+(K*2))
 LD (IX+K),K*2
 LD (IY+FWD),5
 LD (IX-(K+1)),A
 BIT 2,(IX+K+1)
 SET 1,(IY+FWD)
 RLC (IX+(K))
 INC (IX+K*2)
 DEC (IY+FWD-1)
 ADD A,(IY+FWD*2)
 CP (IX+A_B)
 SRL (IY+FWD)
 JP (IX)
 LD (IX+200),A
 LD B,(IY-129)
FWD EQU 6
 END
