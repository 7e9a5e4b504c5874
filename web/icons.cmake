# The installed page's icons as tools/drawicon draws them: the icon at 192 and 512 pixels and
# the maskable one a launcher cuts to its own shape, laid out as <out>/<size>x<size>/apps/.

# Sets <files_var> to the icons' files under out.
function(page_icon_files out files_var)
  set(${files_var} ${out}/192x192/apps/${PRODUCT_NAME}.png
    ${out}/512x512/apps/${PRODUCT_NAME}.png ${out}/512x512/apps/${PRODUCT_NAME}-maskable.png
    PARENT_SCOPE)
endfunction()

# Draws them into out with the drawicon program tool (the command depends on the further
# arguments too); sets <files_var> to the files.
function(draw_page_icons tool out files_var)
  page_icon_files(${out} files)
  file(GLOB art CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.png)
  add_custom_command(OUTPUT ${files}
    COMMAND ${tool} ${CMAKE_SOURCE_DIR}/assets ${out} ${PRODUCT_NAME} 192 512
    COMMAND ${tool} --maskable ${CMAKE_SOURCE_DIR}/assets ${out} ${PRODUCT_NAME}-maskable 512
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/assets/sprites.txt ${art}
    COMMENT "Drawing the page's icons")
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()
