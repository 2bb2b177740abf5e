/*
 * Passes the process arguments on to sysmain() and returns its result as the exit status.
 */
#include "velsys.h"

int main(int argc, char **argv)
{
	return sysmain(argc, argv);
}
