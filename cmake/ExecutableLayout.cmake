# The program's own code, laid out so that what runs from the start to the revealed window sits
# together. The kernel maps the whole 64 KiB window of file pages around each page touched, so
# boot code scattered through the executable kept nearly all of its text resident in the UI
# process. Every function gets a section of its own (which also lets unused ones go), and gold
# places those that boot-functions.txt names first; bench/startup/boot_functions.py writes that
# list from a run of the boot. A name the build lacks is skipped and a new function lands after
# the list, so a stale list costs pages, never correctness.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-ffunction-sections)
endif()

function(corvel_lay_out_executable target)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(order ${CMAKE_SOURCE_DIR}/cmake/boot-functions.txt)
  # --rosegment keeps the headers and read-only data out of the executable segment, as the
  # default linker does.
  target_link_options(${target} PRIVATE -fuse-ld=gold -Wl,--rosegment -Wl,--gc-sections
    -Wl,--section-ordering-file=${order})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
  # gmodule's pkg-config flags export every symbol of the program, for a GtkBuilder signal
  # look-up that it never makes; the table was 150 KiB of pages read at every start. Given
  # after those flags, so that it wins.
  target_link_libraries(${target} PRIVATE -Wl,--no-export-dynamic)
endfunction()
