# The program for the browser: the same sources as the desktop program on the page's host,
# built to WebAssembly with emscripten (emcmake cmake -S . -B build-web). The result is the
# folder build-web/site/: the page, its script, the program (game.js + game.wasm) and the
# shipped data files, ready for any static web server.

# The compiler's optimizer runs on node with Debian's acorn, found through NODE_PATH.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# One optimised build; the program ends through C++ exceptions.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The PC the program runs on, and the page's host.
add_library(pc STATIC ${PC_SOURCES} src/os/posix/signal_thread_single.cpp
  src/hosts/web/host_web.cpp)
target_include_directories(pc PUBLIC src)

# The built-in font, packed at build time by the font tool, which runs under node here.
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
add_executable(fontbuild tools/fontbuild.cpp tools/lib/font_text.cpp tools/lib/text_lines.cpp
  tools/lib/packer.cpp tools/lib/kvt_writer.cpp)
target_include_directories(fontbuild PRIVATE tools/lib src)
target_link_options(fontbuild PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node
  -sWASM_ASYNC_COMPILATION=0)  # node 18 and later would fetch() a file path
set(FONT_SOURCE ${CMAKE_SOURCE_DIR}/assets/font/font.txt)
set(FONT_GENERATED ${CMAKE_BINARY_DIR}/generated/builtin_font.cpp)
add_custom_command(OUTPUT ${FONT_GENERATED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${NODE_PROGRAM} $<TARGET_FILE:fontbuild> ${FONT_SOURCE} ${FONT_GENERATED}
  DEPENDS fontbuild ${FONT_SOURCE}
  COMMENT "Packing the built-in font")

add_library(gamecore STATIC ${CORE_SOURCES} ${FONT_GENERATED})
target_include_directories(gamecore PUBLIC src)
target_link_libraries(gamecore PUBLIC pc)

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
add_executable(game src/main_web.cpp)
target_link_libraries(game PRIVATE gamecore pc)
target_link_options(game PRIVATE
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['pageSleep']" -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=['${NEVER_WAIT_LIST}']"
  -sMODULARIZE=1 -sEXPORT_NAME=createGame -sENVIRONMENT=web -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']")

# The page's icon: the project's icon as tools/drawicon draws it. The desktop build hands
# its drawing over (SITE_ICON); a build of the page alone draws it with the tool built for
# this machine.
if(NOT SITE_ICON)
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
endif()

# The site: the page beside the program and the data files, each with its compressed
# copies, and the list of their sizes for the page's loading bar.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(GLOB PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
file(GLOB DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PAGE_FILES} ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SITE_ICON} ${SITE_DIR}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DATA_FILES} ${SITE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:game>
    $<TARGET_FILE_DIR:game>/game.wasm ${SITE_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/compress.py ${SITE_DIR}
  DEPENDS game ${PAGE_FILES} ${DATA_FILES} ${SITE_ICON} ${CMAKE_SOURCE_DIR}/web/compress.py
  COMMENT "Laying out the site in ${SITE_DIR}")
