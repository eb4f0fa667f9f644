// The PNG decoder of the About picture, compiled once into the module and hidden in it like everything else.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
