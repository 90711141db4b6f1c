# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# for std::thread). Libraries come from the compiler's own sysroot and from
# QEL_MINGW_PREFIX, where scripts/build_windows.sh builds the dependencies.
# Programs built for the target run under Wine where it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QEL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QEL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${QEL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

# The prefix also reaches try_compile projects, which see only the
# variables listed here.
if(NOT QEL_MINGW_PREFIX AND DEFINED ENV{QEL_MINGW_PREFIX})
  set(QEL_MINGW_PREFIX $ENV{QEL_MINGW_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QEL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QEL_MINGW_TRIPLE})
if(QEL_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QEL_MINGW_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the target's .pc files, never the host's.
if(QEL_MINGW_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${QEL_MINGW_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Static archives before import libraries, so that nothing but system DLLs
# is needed at run time (zlib ships both in the sysroot).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

find_program(QEL_WINE NAMES wine wine64)
if(QEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEL_WINE})
endif()
