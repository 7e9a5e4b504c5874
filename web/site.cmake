# The program for the browser: the libraries of src/ built to WebAssembly with emscripten
# (emcmake cmake -S . -B build-web), the program on the page's host linked here for the
# page, and the folder build-web/site/: the page, its script, the program (game.js +
# game.wasm) and the shipped data files, ready for any static web server.

# The program: main runs once the page has put the data files in place. Where the machine
# waits, ASYNCIFY suspends the program and hands the page's thread back to the browser: every
# function through which the wait can be reached is rewritten to unwind and rewind. A call
# through an address may reach it as far as the transform can tell, so the functions that
# call through addresses but never wait are named here, and the drawing under them stays
# as compiled: the ports and the devices' due events behind them, the clock, the interrupt
# handlers, the VGA's chosen block routines, and the host's picture.
set(NEVER_WAIT outp* machineClockNs* *portOut* vgaWriteRectExcept* *webRetrace* *callHandler*
  *systemTickHandler* timerHandler* systemKeyboardHandler* biosSetMode* doneMouse*
  *runDue*)
list(JOIN NEVER_WAIT "','" NEVER_WAIT_LIST)
target_link_options(game PRIVATE
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['pageSleep']" -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=['${NEVER_WAIT_LIST}']"
  -sMODULARIZE=1 -sEXPORT_NAME=createGame -sENVIRONMENT=web -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

# The page's icons: the project's icon as tools/drawicon draws it. The desktop build hands
# its drawings over (SITE_ICON, the favicon; SITE_APP_ICONS, the folder of the installed
# page's); a build of the page alone draws them with the tool built for this machine.
include(${CMAKE_SOURCE_DIR}/web/icons.cmake)
if(SITE_APP_ICONS)
  page_icon_files(${SITE_APP_ICONS} SITE_APP_ICON_FILES)
endif()
if(NOT SITE_ICON OR NOT SITE_APP_ICONS)
  include(ExternalProject)
  set(HOST_TOOLS ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(host_drawicon
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${HOST_TOOLS}
    CMAKE_ARGS -DGAME_WEB=OFF -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${HOST_TOOLS} --target drawicon
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${HOST_TOOLS}/drawicon)
  set(SITE_ICON ${HOST_TOOLS}/icons/32x32/apps/${PRODUCT_NAME}.png)
  file(GLOB ICON_ART CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.png)
  add_custom_command(OUTPUT ${SITE_ICON}
    COMMAND ${HOST_TOOLS}/drawicon ${CMAKE_SOURCE_DIR}/assets ${HOST_TOOLS}/icons ${PRODUCT_NAME} 32
    DEPENDS host_drawicon ${CMAKE_SOURCE_DIR}/assets/sprites.txt ${ICON_ART}
    COMMENT "Drawing the page's icon")
  set(SITE_APP_ICONS ${HOST_TOOLS}/page-icons)
  draw_page_icons(${HOST_TOOLS}/drawicon ${SITE_APP_ICONS} SITE_APP_ICON_FILES host_drawicon)
endif()

# The site: the page beside the program and the data files, each with its compressed
# copies, and the list of their sizes for the page's loading bar; laid out again only when
# one of them changed.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(GLOB PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
file(GLOB DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(WORKER_SOURCES ${CMAKE_SOURCE_DIR}/web/service_worker.js
  ${CMAKE_SOURCE_DIR}/web/service_worker.cmake)
set(SITE_STAMP ${CMAKE_BINARY_DIR}/site.stamp)
add_custom_command(OUTPUT ${SITE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PAGE_FILES} ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SITE_ICON} ${SITE_DIR}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DATA_FILES} ${SITE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${SITE_APP_ICONS} ${SITE_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:game>
    $<TARGET_FILE_DIR:game>/game.wasm ${SITE_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/compress.py ${SITE_DIR}
  # Last: the service worker lists every file of the site as it now is.
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SITE_DIR}
    -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/service_worker.js
    -P ${CMAKE_SOURCE_DIR}/web/service_worker.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${SITE_STAMP}
  DEPENDS game ${PAGE_FILES} ${DATA_FILES} ${SITE_ICON} ${SITE_APP_ICON_FILES}
    ${CMAKE_SOURCE_DIR}/web/compress.py ${WORKER_SOURCES}
  COMMENT "Laying out the site in ${SITE_DIR}")
add_custom_target(site ALL DEPENDS ${SITE_STAMP})
