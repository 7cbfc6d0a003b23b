; with \NOT_LIB_LIST the library lines are not listed and their errors are not counted
 OPTIONS \NOT_LIB_LIST
 MACLIB TOOLS.LIB
 ORG 0
 CLEAR
 END
