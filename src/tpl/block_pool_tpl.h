#pragma once

#include <memory>
#include <vector>

#include "veltypes.h"

/// The nodes of a search, handed out by index. Blocks are taken when a search first reaches them and kept for the
/// next search, so that the memory follows the largest search made instead of the step limit; a node never moves.
template <class T, uint32 BLOCK_SIZE = 16384>
class block_pool_tpl {
public:
	/// Indices are taken in order from 0: index is at most one past the last node handed out.
	T *at(uint32 index)
	{
		const uint32 block = index / BLOCK_SIZE;
		if (block == blocks.size()) {
			blocks.push_back(std::make_unique<T[]>(BLOCK_SIZE));
		}
		return &blocks[block][index % BLOCK_SIZE];
	}

private:
	std::vector<std::unique_ptr<T[]>> blocks;
};
