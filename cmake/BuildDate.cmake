# The build date and time of the version texts, "Mmm dd yyyy hh:mm:ss", fixed when the build is
# configured. With SOURCE_DATE_EPOCH set (reproducible builds) it is that moment in UTC, so that two
# builds of the same sources give the same executable; otherwise it is the local time of configuring.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
	string(TIMESTAMP TAVRION_BUILD_DATE "%b %d %Y %H:%M:%S" UTC)
else()
	string(TIMESTAMP TAVRION_BUILD_DATE "%b %d %Y %H:%M:%S")
endif()
set(TAVRION_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# configure_file rewrites the header only when the text changed, so only the version unit rebuilds.
configure_file(${CMAKE_CURRENT_LIST_DIR}/build-date.h.in ${TAVRION_GENERATED_DIR}/core/build-date.h @ONLY)
target_include_directories(tavrion PRIVATE ${TAVRION_GENERATED_DIR})
