; the last OPTIONS statement decides the console echo: switched on, then off again, the console shows no listing
 OPTIONS \CONSOLE_TXT_ON
DATA: DB 1,2
 OPTIONS
MORE: DW DATA
 END
