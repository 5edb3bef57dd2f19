# Cross toolchain for x64 test programs: the posix thread model, because
# GoogleTest needs std::mutex.  Nothing built with it ships.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
