; a library that cannot be found: the console block, code 10007, no listing and no HEX file
 NOP
 MACLIB NOSUCH.LIB
 END
