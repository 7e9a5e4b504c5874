# Writes the site's service worker (sw.js) from web/service_worker.js: the build's version
# and every file of the site with its SHA-256, so that the worker keeps exactly this build's
# files and a browser takes a new build only whole. Compressed copies beside the files are
# the same files to the browser and are not listed.
#
#   cmake -DSITE_DIR=<the site> -DTEMPLATE=<web/service_worker.js> -P web/service_worker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(FILTER files EXCLUDE REGEX "(^sw\\.js|\\.gz|\\.br)$")
list(SORT files)
set(BUILD_FILES "")
set(listing "")
foreach(file ${files})
  file(SHA256 ${SITE_DIR}/${file} hash)
  string(APPEND BUILD_FILES "  ['${file}', '${hash}'],\n")
  string(APPEND listing "${file} ${hash}\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING ${version} 0 16 BUILD_VERSION)
configure_file(${TEMPLATE} ${SITE_DIR}/sw.js @ONLY)
