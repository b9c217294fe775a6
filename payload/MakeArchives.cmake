# Run in the staging folder that holds tamilo/: packs the full and the upgrade
# archive with paths relative to the install folder ("tamilo\...").
set(programs tamilo/tamilopcd.exe tamilo/tamiloupdate.exe tamilo/Uninstall.exe)
file(REMOVE ${FULL} ${UPGRADE})
file(ARCHIVE_CREATE OUTPUT ${FULL} FORMAT zip MTIME 0
     PATHS ${programs} tamilo/images tamilo/tamilopc)
file(ARCHIVE_CREATE OUTPUT ${UPGRADE} FORMAT zip MTIME 0
     PATHS ${programs} tamilo/images)
