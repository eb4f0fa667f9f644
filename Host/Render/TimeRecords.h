// A frame's time as the host records it. After Effects: current_time / time_scale seconds, where time_scale is the
// frame rate x 1000 (a frame lasts time_step = 1000 units), current_time a signed and time_scale an unsigned 32-bit
// count. Premiere Pro: a signed 64-bit count of ticks. Rates and times outside what these hold are not taken.
#pragma once

#include "AE_Effect.h"

namespace host {

constexpr double kSlowestFramesPerSecond = 0.001;
constexpr double kFastestFramesPerSecond = 4294967;

A_u_long timeScaleOf(double framesPerSecond);
A_long currentTimeOf(double seconds, double framesPerSecond);

// The largest time, before or after 0, that every record holds at the rate (one of the rates above).
double largestRecordedSeconds(double framesPerSecond);

}  // namespace host
