# Fails when the link map MAP names an object of the game whose name matches FORBIDDEN.
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${MAP}" members REGEX "libvelu_core\\.a\\(")
foreach(line IN LISTS members)
	string(REGEX MATCH "libvelu_core\\.a\\(([^)]*)\\)" member "${line}")
	if(CMAKE_MATCH_1 MATCHES "${FORBIDDEN}")
		message(FATAL_ERROR "${CMAKE_MATCH_1} is linked in")
	endif()
endforeach()
