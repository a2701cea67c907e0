# The sound half of the kit: decoders, the resampler and the MIDI synthesiser.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(vesk_platform PUBLIC PkgConfig::VORBISFILE PkgConfig::OPUSFILE PkgConfig::MPG123
  PkgConfig::SNDFILE PkgConfig::SPEEXDSP PkgConfig::FLUIDSYNTH)
# The mixing loops are written for the vectoriser (see render.cmake).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/mixer.cpp TARGET_DIRECTORY vesk_platform
  PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
