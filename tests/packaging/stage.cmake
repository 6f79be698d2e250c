# Installs the build into a fresh staging root, as a package build would:
#   cmake -DBUILD_DIR=... -DSTAGE_ROOT=... -P stage.cmake
file(REMOVE_RECURSE ${STAGE_ROOT})
set(ENV{DESTDIR} ${STAGE_ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
