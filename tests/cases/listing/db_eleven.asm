; a DB of 11 bytes puts its bytes on a second listing line; ten bytes stay on the line
 ORG 1000H
TEN: DB 1,2,3,4,5,6,7,8,9,10 ; ten bytes
ELEVEN: DB 'HELLO WORLD' ; eleven bytes
 DS 12,'*'
 END
