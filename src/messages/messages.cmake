# The message catalogue table is generated at build time from catalogue.tsv by
# a small host tool and compiled into vesk_messages.
set(_msg_dir ${CMAKE_CURRENT_LIST_DIR})

# The tool has its own main(): keep it out of the library the folder glob built.
get_target_property(_msg_src vesk_messages SOURCES)
list(FILTER _msg_src EXCLUDE REGEX "/src/messages/tool/")
set_property(TARGET vesk_messages PROPERTY SOURCES ${_msg_src})

add_executable(vesk-make-catalogue ${_msg_dir}/tool/make_catalogue.cpp)

set(_msg_out ${CMAKE_BINARY_DIR}/generated/messages/catalogue_table.cpp)
add_custom_command(
  OUTPUT ${_msg_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/messages
  COMMAND vesk-make-catalogue ${_msg_dir}/catalogue.tsv ${_msg_out}
  DEPENDS vesk-make-catalogue ${_msg_dir}/catalogue.tsv
  COMMENT "Generating the message catalogue table"
  VERBATIM)
target_sources(vesk_messages PRIVATE ${_msg_out})
