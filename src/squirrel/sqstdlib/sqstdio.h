// Script file loading and the file stream class.
#pragma once

#include <cstdio>

#include "squirrel/squirrel.h"

// Pushes the closure read (compiled closure stream) or compiled from the file; 0, or -1.
SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror);
// Loads the file and calls it with the value on top of the stack as "this"; 1, or -1.
SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror);
// Writes the closure on top of the stack as a compiled closure stream.
SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename);

typedef FILE *SQFILE;
SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode);
SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQInteger sqstd_ftell(SQFILE file);
SQInteger sqstd_fflush(SQFILE file);
SQInteger sqstd_fclose(SQFILE file);
SQInteger sqstd_feof(SQFILE file);

// A new file instance over the handle on top of the stack; 0, or -1 with the stack as it was.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns);
SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file);
// Declares the class "file", loadfile, dofile, writeclosuretofile and the three standard streams
// into the table on top of the stack.
SQRESULT sqstd_register_iolib(HSQUIRRELVM v);
