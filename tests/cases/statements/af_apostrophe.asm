; the apostrophe of AF' opens no string: comments after it are cut, "!" after it splits and upper-cases, and a string ending in AF closes normally
 ORG 100H
 EX AF,AF' ; save the flags
 ex af,af' ! nop ; lower case after AF'
 EX AF,AF';no blank before the comment
 DB 'LEAF',1 ; a string that ends in AF
 LD A,'F' ! EX AF,AF'
 DB 'AF''S',2
 END
