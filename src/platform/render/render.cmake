# The renderer's pixel loops are written for the vectoriser, which the default
# build level (-O2) runs only in its cheapest form: build them at -O3 except in
# Debug builds. The AVX2 kernels in simd.cpp carry their own target attribute
# and are chosen at run time, so nothing here raises the machine baseline.
set(_render_dir ${CMAKE_CURRENT_LIST_DIR})
set_source_files_properties(
  ${_render_dir}/blend.cpp ${_render_dir}/raster.cpp ${_render_dir}/filters.cpp ${_render_dir}/draw_image.cpp
  ${_render_dir}/simd.cpp ${_render_dir}/coverage.cpp ${_render_dir}/upright_bilinear.cpp
  # Clearing the screen starts every frame: its fill is a pixel loop too.
  ${_render_dir}/../draw_target.cpp
  TARGET_DIRECTORY vesk_platform
  PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
