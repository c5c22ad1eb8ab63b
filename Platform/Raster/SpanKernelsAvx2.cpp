// The pattern spans for processors with 256-bit integer vectors; chosen at run time.
#define RASTER_KERNELS kernels_avx2
#include "Platform/Raster/SpanKernels.h"
