// The stb_image decoder, compiled once for the host.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
