; a UTF-8 byte-order mark at the start of the file is skipped: the first statement is assembled
 LD A,1
 NOP
 END
