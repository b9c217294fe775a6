; The peer installer the benchmark measures ours against: a classic
; script-driven installer carrying the same benchmark client, with one plain
; wizard page (the install folder), zlib compression and the files written to
; a folder. `make bench` builds it with makensis and runs it under Wine: on
; screen for its first page, silently (/S /D=folder) for its installation.
;
;   makensis -DSTAGE=<folder holding tamilo\> -DOUTFILE=<installer> Peer.nsi
Unicode true
Target amd64-unicode
SetCompressor zlib
Name "Tamilo"
Caption "Tamilo Setup"
OutFile "${OUTFILE}"
InstallDir "$TEMP\TamiloPeer"
RequestExecutionLevel user
ShowInstDetails nevershow

Page directory
Page instfiles

Section
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/tamilo"
SectionEnd
