// The font file behind each face the host sets text in.
#pragma once

#include <stb/stb_truetype.h>

#include "FontFace.h"

namespace host {

// The face's font, read from its file once per process; throws HostError naming the file when it cannot be read
// or holds no font.
const stbtt_fontinfo& fontOf(FontFace face);

}  // namespace host
