#pragma once

#include <string>

#include "descriptor/reader/obj_reader.h"

/// The descriptors of one pak file, between being read and being registered.
class pak_file_t {
public:
	/// Builds and checks the descriptors. False, with the reason in the log, when the file is unusable.
	bool read(const char *path);

	/// Hands the descriptors of a usable file to their readers and moves those that are still needed to `store`.
	void register_objects(std::vector<std::unique_ptr<obj_desc_t>> &store);

	/// Why a file that could be opened was refused; empty when it was not.
	const std::string &get_refusal() const { return refusal; }

	/// Whether a read file holds a skin of the type under that name.
	bool has_skin(obj_type type, const char *name) const;

private:
	struct node_t {
		std::unique_ptr<obj_desc_t> desc;
		obj_desc_t **slot;
		obj_reader_t *registrar; ///< null for a node that only serves its parent
	};

	bool read_content(std::string_view content);
	obj_node_info_t read_node_info(node_data_t &file) const;
	void skip_nodes(node_data_t &file, size_t count) const;
	bool read_nodes(node_data_t &file, obj_desc_t *&slot, int depth);
	bool refuse(const char *where, const char *fault) const;

	const char *path = nullptr;
	uint32 version = 0;
	mutable std::string refusal;
	/// The parent of the file's top node, whose slot has to outlive this object like any other.
	std::unique_ptr<obj_desc_t> top;
	/// Children before their parents.
	std::vector<node_t> nodes;
};
