; EQU lines in the symbol form; one without a value and one repeated count as errors
BASE EQU 100H ; the base
BASE EQU 200H
MISSING EQU
COUNT SET 3
 DB BASE
 END
