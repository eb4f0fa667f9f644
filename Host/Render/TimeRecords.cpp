/*
 * Converts a frame rate and a time in seconds to the host's time records, and finds the widest
 * time that all of the records hold.
 */
#include "TimeRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Premiere/PremiereServices.h"

namespace host {

// 29.97 fps gives a scale of 29970, so 2 seconds become 59940 units.
A_u_long timeScaleOf(double framesPerSecond) { return static_cast<A_u_long>(std::llround(framesPerSecond * 1000.0)); }

A_long currentTimeOf(double seconds, double framesPerSecond) {
    return static_cast<A_long>(std::llround(seconds * double(timeScaleOf(framesPerSecond))));
}

double largestRecordedSeconds(double framesPerSecond) {
    const double afterEffects = double(std::numeric_limits<A_long>::max()) / double(timeScaleOf(framesPerSecond));
    const double premiere = double(std::numeric_limits<PrTime>::max()) / double(kTicksPerSecond);
    return std::min(afterEffects, premiere);
}

}  // namespace host
