; the values FFFFH and 0 in the symbol form and in the label table
TOP EQU 0FFFFH
BOTTOM EQU 0
MIDDLE SET 8000H
 END
