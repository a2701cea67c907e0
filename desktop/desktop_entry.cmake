# Run at install time: writes the menu entry naming the installed program by
# its full path, the prefix given then included, so that a prefix whose bin/
# is not on PATH works too. The path is quoted, and the characters a quoted
# argument of a desktop entry must escape are escaped: a prefix may hold
# blanks, quotes, '$', '`' or '%'. (The value's own escapes come before the
# quoting's, hence two backslashes for one.)
set(_program "${CMAKE_INSTALL_PREFIX}/${VESK_INSTALL_BINDIR}/vesk-game")
foreach(_special "\"" "`" "$")
  string(REPLACE "${_special}" "\\\\${_special}" _program "${_program}")
endforeach()
string(REPLACE "%" "%%" VESK_INSTALLED_PROGRAM "${_program}")
configure_file("${VESK_DESKTOP_ENTRY_IN}" "${VESK_DESKTOP_ENTRY}" @ONLY)
