# Cross-builds the Windows (x86-64) side with Debian's mingw-w64:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Without a Qt for Windows this builds platform/, link/, firmware/ and their Qt-free tests
# (VANTLE_WITH_QT is then off by default); scripts/windows-check runs them under Wine. With the
# Qt that scripts/build-qt-windows makes, it builds the whole program as well:
#
#   cmake ... -DVANTLE_WITH_QT=ON -DCMAKE_PREFIX_PATH=<the prefix it prints>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTLE_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex, which the link and its tests use, are
# missing from the win32 one in GCC 12.
set(CMAKE_C_COMPILER ${VANTLE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTLE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTLE_MINGW_TRIPLET}-windres)

# A Qt for Windows lives outside the mingw root: its prefix is searched as a root too.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTLE_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that runs on a bare Windows (or Wine prefix): no libstdc++, libgcc, winpthread or
# zlib DLL to carry along. Not with Qt, whose DLLs use the shared libstdc++ and libgcc: one
# copy of them for the program and Qt alike (CMakeLists.txt drops -static then).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# ctest runs the test programs through Wine when it is there; WINEPREFIX comes from the caller.
find_program(VANTLE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANTLE_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTLE_WINE64})
endif()
