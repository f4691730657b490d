# Cross-builds Tavrion for Debian's armel (ARMv5, soft-float, arm-linux-gnueabi), the handheld's
# architecture, against a sysroot of Debian armel packages; test programs run under qemu-arm.
# Pass -DTAVRION_ARMEL_SYSROOT=<dir> (or set it in the environment); scripts/build-armel.sh makes one.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

if(NOT TAVRION_ARMEL_SYSROOT)
	set(TAVRION_ARMEL_SYSROOT "$ENV{TAVRION_ARMEL_SYSROOT}")
endif()
if(NOT TAVRION_ARMEL_SYSROOT OR NOT EXISTS "${TAVRION_ARMEL_SYSROOT}/usr/include")
	message(FATAL_ERROR "armel toolchain: TAVRION_ARMEL_SYSROOT ('${TAVRION_ARMEL_SYSROOT}') is not a sysroot")
endif()
# try_compile projects re-read this file; hand them the sysroot too.
set(ENV{TAVRION_ARMEL_SYSROOT} "${TAVRION_ARMEL_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVRION_ARMEL_SYSROOT)

set(triple arm-linux-gnueabi)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_SYSROOT "${TAVRION_ARMEL_SYSROOT}")

# Headers, libraries and packages (GoogleTest included) come only from the sysroot; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${TAVRION_ARMEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})

# pkg-config reads only the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TAVRION_ARMEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
	"${TAVRION_ARMEL_SYSROOT}/usr/lib/${triple}/pkgconfig:${TAVRION_ARMEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Everything is built with one compiler, so GCC's note that the passing of some arguments changed in
# GCC 7.1 (a concern only when mixing objects of older compilers) is noise.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The sysroot's shared libraries are found at run time by the emulator, not through the host's paths;
# the link step still needs to resolve their own dependencies inside the sysroot.
set(CMAKE_EXE_LINKER_FLAGS_INIT
	"-Wl,-rpath-link,${TAVRION_ARMEL_SYSROOT}/lib/${triple} -Wl,-rpath-link,${TAVRION_ARMEL_SYSROOT}/usr/lib/${triple}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# ctest (and gtest_discover_tests) run the ARM programs through qemu-arm; TAVRION_EMULATED lets a test
# that cannot be judged under emulation skip itself with a message.
find_program(TAVRION_QEMU_ARM qemu-arm REQUIRED)
# Tests that start the built executable find the emulator and the sysroot in TAVRION_QEMU and
# TAVRION_QEMU_SYSROOT.
set(CMAKE_CROSSCOMPILING_EMULATOR
	/usr/bin/env TAVRION_EMULATED=1 TAVRION_QEMU=${TAVRION_QEMU_ARM} TAVRION_QEMU_SYSROOT=${TAVRION_ARMEL_SYSROOT}
	${TAVRION_QEMU_ARM} -L "${TAVRION_ARMEL_SYSROOT}")
