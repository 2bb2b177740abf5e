#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "descriptor/obj_desc.h"
#include "descriptor/reader/node_data.h"

struct obj_node_info_t {
	obj_type type;
	uint16 children;
	uint32 size; ///< of the data, in bytes
};

/// Loads pak files, and is the base of the readers of the node types. Main thread only.
///
/// A file is loaded in two steps. First all its descriptors are built and checked, which changes nothing else; only
/// then are they registered, children before their parents. So a damaged file is refused as a whole.
/// Registered descriptors live until unload_all(), even when later ones replace them.
/// Owns every loaded descriptor.
std::vector<std::unique_ptr<obj_desc_t>> &get_store();

class obj_reader_t {
public:
	/// Reads the pak files of a folder (the path ends in '/'), or those that the lines of a list file name.
	/// False when the folder has none or the list cannot be opened. `message` is for the loading screen.
	static bool load(const char *path, const char *message);

	/// False, with the reason in the log, when the file yields nothing.
	static bool read_file(const char *path);

	/// The files refused as damaged since the last call, each with its reason, for the player to see.
	static std::vector<std::string> take_refused_files();

	/// Resolves the cross references and completes the registries. Called once, after all files are read.
	static bool finish_loading();

	/// Empties every registry that pak files fill, with the checksums, and frees the descriptors and their images,
	/// so that another pak set can be loaded. Main thread, while nothing draws.
	static void unload_all();

	/// Null for a type without reader.
	static obj_reader_t *find_reader(obj_type type);

	/// While one lives, the faults that end the program at start-up (a node version the game does not know, a skin
	/// node with data) only refuse the file: for files read while a game runs, which must not end it.
	class refusing_t {
	public:
		refusing_t() : previous(std::exchange(refusing, true)) {}
		~refusing_t() { refusing = previous; }
		refusing_t(const refusing_t &) = delete;

	private:
		bool previous;
	};
	static bool is_refusing() { return refusing; }

	obj_reader_t(obj_type type, const char *type_name) : type(type), type_name(type_name) {}
	virtual ~obj_reader_t() = default;

	obj_type get_type() const { return type; }
	const char *get_type_name() const { return type_name; }

	/// Builds a descriptor without children. Unusable data are reported as a fault of `data`.
	virtual std::unique_ptr<obj_desc_t> read_node(node_data_t &data, const obj_node_info_t &node) const = 0;

	/// Whether a descriptor of this reader has the children that the game relies on.
	virtual bool is_complete(const obj_desc_t &) const { return true; }

	/// Gets the child slot of a complete descriptor, and may put another one or null into it.
	virtual void register_obj(obj_desc_t *&) {}

	/// The check after loading.
	virtual bool successfully_loaded() const { return true; }

	/// Drops what the reader remembers of the descriptors it has read.
	virtual void forget() {}

protected:
	/// Makes an object the target of the cross references to its type and name.
	static void obj_for_xref(obj_type type, const char *name, obj_desc_t *desc);
	static void xref_to_resolve(obj_type type, const char *name, obj_desc_t **slot, bool fatal);

private:
	static void resolve_xrefs();
	/// The cross references and what the readers remember.
	static void forget_loaded();

	static inline bool refusing = false;

	obj_type type;
	const char *type_name;
};
