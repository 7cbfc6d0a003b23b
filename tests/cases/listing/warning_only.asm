; a warning only: the summary says "NO ERRORS FOUND" and lists the warning's line
 ORG 40H
EMPTY: DS 0
FULL: DS 2
 END
