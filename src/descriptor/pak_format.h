// The constants of the pak file format.
//
// A file is a header text, PAK_HEADER_END, a 32-bit file version and one node. A node is its type (32 bits), its
// number of children and its data size (16 bits each), the data and the children. All numbers are little-endian.
#pragma once

#include "veltypes.h"

constexpr char PAK_HEADER_END = 0x1A;
constexpr uint32 PAK_VERSION = 1003;
constexpr uint32 PAK_VERSION_WITHOUT_LONG_SIZES = 1001;

/// As the 16-bit size of a node: the true size follows in 32 bits.
constexpr uint16 PAK_LONG_SIZE = 0xFFFF;

/// Set in the first word of node data that begin with a version.
constexpr uint16 PAK_NODE_VERSIONED = 0x8000;

/// As the sound byte of a node: the name of the sound file follows.
constexpr sint8 PAK_NAMED_SOUND = -2;
