# The include check on small trees made in WORK: one file of utils/ with one include line each.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/includes.cmake)

set(allowed_top "veltypes.h;velsys_base.h")
# Each case: the include line of utils/file.cc, what the allowed top-level header veltypes.h includes, and whether
# the check must refuse the tree.
set(cases
	"#include \"velworld.h\"|||refused"
	"#include \"velsys.h\"|||refused"
	"  #  include \"velworld.h\"|||refused"
	"#include \"display/scr_coord.h\"|||refused"
	"#include \"../velworld.h\"|||refused"
	"#include \"veltypes.h\"|#include \"velworld.h\"|refused"
	"#include \"veltypes.h\"|#include \"display/scr_coord.h\"|refused"
	"#include \"veltypes.h\"|||passes"
	"#include \"velsys_base.h\"|||passes"
	"#include \"tpl/vector_tpl.h\"|||passes"
	"#include \"sibling.h\"|||passes"
	"#include <vector>|||passes"
)
set(failures 0)
set(n 0)
foreach(case IN LISTS cases)
	string(REPLACE "|" ";" fields "${case}")
	list(GET fields 0 line)
	list(GET fields 1 top_line)
	list(GET fields -1 expected)
	set(root "${WORK}/${n}")
	file(REMOVE_RECURSE "${root}")
	file(WRITE "${root}/utils/file.cc" "// a file of the lowest folder\n${line}\n")
	file(WRITE "${root}/utils/sibling.h" "#pragma once\n")
	file(WRITE "${root}/tpl/vector_tpl.h" "#pragma once\n#include \"veltypes.h\"\n")
	file(WRITE "${root}/veltypes.h" "#pragma once\n${top_line}\n")
	file(WRITE "${root}/velsys_base.h" "#pragma once\n#include \"veltypes.h\"\n")
	file(WRITE "${root}/velworld.h" "#pragma once\n")
	file(WRITE "${root}/velsys.h" "#pragma once\n")
	find_layer_violations("${root}" "utils;tpl" "utils;tpl" "${allowed_top}" violations)
	if(violations)
		set(outcome refused)
	else()
		set(outcome passes)
	endif()
	if(NOT outcome STREQUAL expected)
		message(SEND_ERROR "'${line}' (veltypes.h: '${top_line}') ${outcome}, expected: ${expected}")
		math(EXPR failures "${failures} + 1")
	endif()
	math(EXPR n "${n} + 1")
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
	message(FATAL_ERROR "${failures} of ${n} cases wrong")
endif()
