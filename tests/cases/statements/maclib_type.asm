; MACLIB NAME reads NAME.LIB when there is no file NAME, and a 1AH byte ends the source and the library
 ORG 0
 MACLIB DISKDEF
 LDX 7
 NOP
 END
