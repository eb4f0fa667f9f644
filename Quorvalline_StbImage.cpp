// The PNG decoder of the About picture, compiled once into the module and hidden in it like everything else.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
// The decoder's failure text and switches are plain globals rather than thread-local ones: the module decodes only
// during global set-up, and thread-local storage in a loaded module is what the leak checker of the sanitizer
// builds here misreads (its guess at the block's size reads beyond it and crashes the checker at exit).
#define STBI_NO_THREAD_LOCALS
#include <stb/stb_image.h>
