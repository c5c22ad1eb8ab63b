// The pattern spans for processors with 512-bit vectors, sixteen pixels a group; chosen at run
// time.
#define RASTER_KERNELS kernels_avx512
#define RASTER_LANES 16
#include "Platform/Raster/SpanKernels.h"
