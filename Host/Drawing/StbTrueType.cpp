// The stb_truetype rasteriser, compiled once for the host.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
