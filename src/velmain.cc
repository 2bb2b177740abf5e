#include "velmain.h"

#include "veldebug.h"
#include "velversion.h"

int velu_main(int, char **)
{
	init_logging("stderr", true, true, VERSION_BANNER, nullptr);
	return 0;
}
