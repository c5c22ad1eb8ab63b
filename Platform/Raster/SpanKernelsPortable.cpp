// The pattern spans for any processor.
#define RASTER_KERNELS kernels_portable
#define RASTER_LANES 4
#include "Platform/Raster/SpanKernels.h"
