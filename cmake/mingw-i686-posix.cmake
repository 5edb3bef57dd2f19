# Cross toolchain for test programs: the posix thread model, because
# GoogleTest needs std::mutex.  Nothing built with it ships.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
