// The host's built-in picture: a test card that shows the effect well — colour sweeps, hard edges, fine
// detail, gradients and grey steps — at any size.
#pragma once

#include "Image.h"

namespace host {

Image makeTestCard(int width, int height);

}  // namespace host
