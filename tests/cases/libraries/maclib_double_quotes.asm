; a MACLIB name in double quotes is taken exactly as written, like one in apostrophes
 MACLIB "Tools.lib"
 ORG 0
 TWICE 7
 END
