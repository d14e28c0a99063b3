# Writes DIR/worker.js from TEMPLATE: the list of FILES (comma-separated) it keeps and the
# name of its cache, "mirelvon-VERSION-" and the first 16 hex digits of a
# SHA-256 over every file's own hash.
string(REPLACE "," ";" FILES "${FILES}")
set(all "")
set(list "")
foreach(f IN LISTS FILES)
  file(SHA256 ${DIR}/${f} one)
  string(APPEND all "${one} ${f}\n")
  string(APPEND list "  \"${f}\",\n")
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING ${hash} 0 16 hash)
set(CACHE_NAME "mirelvon-${VERSION}-${hash}")
set(FILE_LIST "${list}")
file(READ ${TEMPLATE} text)
string(CONFIGURE "${text}" text @ONLY)
file(WRITE ${DIR}/worker.js "${text}")
