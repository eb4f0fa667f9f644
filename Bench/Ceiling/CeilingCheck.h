// Whether the speed ceiling did the work it is held against: its output beside the kernel's for the same frame and
// controls. A ratio to the ceiling says something only when they agree; a benchmark reports none otherwise.
#pragma once

#include <optional>
#include <string>

#include "PictureComparison.h"

// What differs, or nothing when the two agree within what the kernel's fast maths allows (both pictures in the same
// channel order). `storedStep` is 0 when the kernel's output is floats as rendered; for a picture read back from a
// file it is the file's step (1/255 for 8 bits): its values were clamped to 0..1 and rounded to that step, and the
// ceiling's are clamped alike before they are compared.
std::optional<std::string> ceilingMismatch(const qvtest::PictureView& kernel, const qvtest::PictureView& ceiling,
                                           float storedStep = 0);
