; two parameters joined by & (&LB&DN) name the areas of a small disk-table library: a nested call with % arguments, called from REPT with a SET counter
	MACLIB	DISKS.LIB
NDRV	EQU	2
	ORG	100H
	DRIVE	0,16,243
	DRIVE	1,32,64
DPH:	DW	@CSV0,@ALV0,@CSV1,@ALV1
	ENDTAB
LAST:	DB	0E5H
	END
