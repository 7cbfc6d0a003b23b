; a macro called while a library is read may not emit data (error 24); a quoted library name is used as written
 MACLIB 'data.lib'
 ORG 0
 TABLE
 END
