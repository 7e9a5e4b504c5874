# The Windows build's package and its tests (from the top CMakeLists.txt, after the
# libraries and the program).

# The zip to download: brumlet.exe, the data files and README.txt, nothing else.
set(WIN_ZIP_NAME ${PRODUCT_NAME}-${PROJECT_VERSION}-win64.zip)
set(WIN_STAGE ${CMAKE_BINARY_DIR}/zip)
configure_file(dist/windows/README.txt.in ${WIN_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)
file(GLOB SHIPPED_DATA CONFIGURE_DEPENDS data/*.kvt data/*.ibg data/game.lvl)
set(WIN_ZIP_FILES ${PRODUCT_NAME}.exe README.txt)
foreach(f ${SHIPPED_DATA})
  get_filename_component(name ${f} NAME)
  list(APPEND WIN_ZIP_FILES ${name})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${WIN_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy ${SHIPPED_DATA} ${WIN_STAGE}
  COMMAND ${CMAKE_STRIP} -o ${WIN_STAGE}/${PRODUCT_NAME}.exe $<TARGET_FILE:game>
  COMMAND ${CMAKE_COMMAND} -E chdir ${WIN_STAGE}
    ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${WIN_ZIP_NAME} --format=zip ${WIN_ZIP_FILES}
  DEPENDS game ${SHIPPED_DATA} ${WIN_STAGE}/README.txt
  COMMENT "Packing ${WIN_ZIP_NAME}")
add_custom_target(win_zip ALL DEPENDS ${CMAKE_BINARY_DIR}/${WIN_ZIP_NAME})

# The whole game recorded by the scripted host, for the comparison with the Linux build's.
add_executable(whole_game tests/windows/whole_game/whole_game.cpp tests/data/play_driver.cpp)
target_link_libraries(whole_game PRIVATE gamecore host_scripted)
target_include_directories(whole_game PRIVATE tests)

# ---- Tests under wine, run from this build's ctest on the Linux machine ------------------
# The zip's layout and imports; then, in one wine prefix made first (wineboot takes a while),
# the unpacked zip in a virtual X server: the game, the editor's saves, the level file's
# errors against the Linux program (LINUX_PROGRAM, the native build's game), the levels
# in %APPDATA% away from the data; and the whole game recorded by both builds' scripted host
# (LINUX_BUILD, the native build's folder). Skipped (77) where wine, Xvfb or xdotool is
# missing.
enable_testing()
set(LINUX_BUILD "" CACHE PATH "The native build's folder, for the comparisons under wine")
set(LINUX_PROGRAM "")
if(LINUX_BUILD)
  set(LINUX_PROGRAM ${LINUX_BUILD}/game)
endif()
set(WINE_SMOKE ${CMAKE_SOURCE_DIR}/tests/windows/wine_smoke.sh)
set(WIN_ZIP ${CMAKE_BINARY_DIR}/${WIN_ZIP_NAME})
set(WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_zip_layout COMMAND bash ${WINE_SMOKE} layout ${WIN_ZIP})
add_test(NAME wine_prefix COMMAND bash ${WINE_SMOKE} prefix ${WIN_ZIP})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT ${WINE_ENV})
set(WINE_TESTS wine_zip_layout wine_prefix)
foreach(case game editor errors appdata)
  add_test(NAME wine_${case} COMMAND bash ${WINE_SMOKE} ${case} ${WIN_ZIP} ${LINUX_PROGRAM})
  # One at a time: the programs of one prefix share one Windows desktop, whose foreground
  # window is the only one with the keyboard (the others pause).
  set_tests_properties(wine_${case} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV}
    RESOURCE_LOCK wine_desktop)
  list(APPEND WINE_TESTS wine_${case})
endforeach()
add_test(NAME wine_whole_game COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/whole_game.sh
  ${LINUX_BUILD}/whole_game $<TARGET_FILE:whole_game> ${CMAKE_SOURCE_DIR}/data
  ${CMAKE_SOURCE_DIR}/tests/data/play)
set_tests_properties(wine_whole_game PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${WINE_ENV})
list(APPEND WINE_TESTS wine_whole_game)
set_tests_properties(${WINE_TESTS} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
