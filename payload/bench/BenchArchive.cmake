# Run in the benchmark's staging folder that holds tamilo/: packs the whole
# benchmark client into one archive, as the full archive of a fresh
# installation is packed, with paths relative to the install folder.
file(REMOVE ${ARCHIVE})
file(ARCHIVE_CREATE OUTPUT ${ARCHIVE} FORMAT zip MTIME 0 PATHS tamilo)
