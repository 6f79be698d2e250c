# Installs the build into a fresh staging root, as a package build would:
#   cmake -DBUILD_DIR=... -DSTAGE_ROOT=... [-DPREFIX=...] -P stage.cmake
# PREFIX installs under another prefix than the configured one.
file(REMOVE_RECURSE ${STAGE_ROOT})
set(ENV{DESTDIR} ${STAGE_ROOT})
set(prefix_args "")
if(PREFIX)
  set(prefix_args --prefix ${PREFIX})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} ${prefix_args}
  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
