# Fails when a file under each folder of FOLDERS (below ROOT) includes a header of a folder outside ALLOWED, or a
# top-level header outside ALLOWED_TOP; those top-level headers keep to the same rule.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/includes.cmake)
find_layer_violations("${ROOT}" "${FOLDERS}" "${ALLOWED}" "${ALLOWED_TOP}" violations)
if(violations)
	list(JOIN violations "\n" text)
	message(FATAL_ERROR "${text}")
endif()
