# Every source file of the subsystems goes into the library; only the process entry stays out.
set(TAVRION_SOURCE_DIRS core files graphics audio backend gui host app)
set(TAVRION_SOURCES "")
foreach(dir ${TAVRION_SOURCE_DIRS})
	file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
		${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
	list(APPEND TAVRION_SOURCES ${dir_sources})
endforeach()
list(REMOVE_ITEM TAVRION_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)

# The JPEG inverse DCT is written as eight-column loops for the vectoriser, which -O2 leaves alone.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/graphics/jpeg-idct.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# The aspect stretch of a surface's lines goes column by column; the vectoriser takes such loops on at -O3 only.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/backend/scaler/stretch.cpp PROPERTIES COMPILE_OPTIONS "-O3")
