// The pattern spans for any processor.
#define RASTER_KERNELS kernels_portable
#include "Platform/Raster/SpanKernels.h"
