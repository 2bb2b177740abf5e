// The libFuzzer entry of one harness, named by VELU_FUZZ_HARNESS when compiling.
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	VELU_FUZZ_HARNESS(data, size);
	return 0;
}
