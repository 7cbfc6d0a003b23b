; --dialect mac: 8080 mnemonics, JP and CP on plus, whole-number division, no END needed
	ORG	100H
START:	MVI	A,7/2		; 3, not 4
	MVI	B,7 MOD 2
	LXI	H,(($+255)/256)*256
	JP	START		; jump on plus
	CP	START		; call on plus
	CPI	'A'
	DB	1 << 4, 80H >> 3
