/*
 * Reads the render command's arguments into RenderOptions. Each value is checked as it is read,
 * through number with a predicate, readSize, setting or parseFramework. Checks that depend on
 * several options wait until every argument is read: --size against --input, Premiere with the CPU
 * framework, the frame times against the host's time records, and a frame-number field in the
 * output name. With --help those checks are skipped. The frame count stays a double until
 * checkTimes has bounded it, so that a very large count is reported instead of being converted to
 * int out of range.
 */
#include "RenderOptions.h"

#include <cmath>
#include <functional>
#include <sstream>

#include "NumberText.h"
#include "OutputName.h"
#include "Render/PictureLimits.h"
#include "Render/TimeRecords.h"
#include "ShownText.h"

namespace cli {
namespace {

// A number option's value, one that `accepts`; else UsageError "OPTION takes WHAT, not 'TEXT'". A value outside the
// option's range passes here when a later check, knowing the other options, gives the range.
double number(const std::string& option, const std::string& text, const std::string& what,
              const std::function<bool(double)>& accepts) {
    const std::optional<double> value = readNumber(text);
    // Both a value that is not a number and one the predicate rejects get the same message, which
    // shows the text quoted as it was given.
    if (!value || !accepts(*value)) throw UsageError(option + " takes " + what + ", not " + host::quoted(text));
    return *value;
}

// Accepts every number; used for --time, whose range checkTimes checks once fps and frames are
// known.
bool any(double) { return true; }

// A number for messages, with at most three decimals; a bound is rounded inward (floor for the highest value
// accepted, ceil for the lowest) so that the number shown is itself accepted.
enum class Rounding { Nearest, Down, Up };

std::string shown(double value, Rounding rounding = Rounding::Nearest) {
    const double thousandths = rounding == Rounding::Down ? std::floor(value * 1000.0)
                               : rounding == Rounding::Up ? std::ceil(value * 1000.0)
                                                          : std::round(value * 1000.0);
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(3);
    text << thousandths / 1000.0;
    std::string digits = text.str();
    // Fixed notation with precision 3 always has a decimal point, so trimming zeros stops there
    // and never touches the integer digits: "100.000" becomes "100.", then "100".
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
    return digits;
}

// Every frame's time, and so its number, fits the host's time records.
void checkTimes(const RenderOptions& options, double frames, const std::string& timeText) {
    // The largest time, positive or negative, that a record holds at this rate.
    const double largest = host::largestRecordedSeconds(options.fps);
    const double span = (frames - 1) / options.fps;
    const std::string rate = " at " + shown(options.fps) + " fps";
    // The frames can span at most from -largest to +largest. If largest were 10 s at 24 fps, at
    // most floor(480) + 1 = 481 frames fit.
    if (span > 2 * largest) {
        const double most = std::floor(2 * largest * options.fps) + 1;
        throw UsageError("--frames: at most " + shown(most) + " frames fit the host's time records" + rate);
    }
    // The first frame may start no earlier than -largest, and late enough that its last frame,
    // time + span, stays within largest. The span check above keeps this range from being empty.
    if (options.time < -largest || options.time > largest - span) {
        throw UsageError("--time takes the first frame's time from " + shown(-largest, Rounding::Up) + " to " +
                         shown(largest - span, Rounding::Down) + " seconds" + rate +
                         (frames > 1 ? " and " + shown(frames) + " frames" : "") + ", not " +
                         host::quoted(timeText));
    }
}

// --size WIDTHxHEIGHT, each side a whole number of pixels within the host's picture limits.
void readSize(const std::string& text, RenderOptions& options) {
    // Splits at the first 'x'. Without one, height stays empty and "1280" is rejected; "1280x720"
    // gives 1280 and 720.
    const size_t x = text.find('x');
    const std::optional<double> width = readNumber(text.substr(0, x));
    const std::optional<double> height = x == std::string::npos ? std::nullopt : readNumber(text.substr(x + 1));
    if (!width || !height || !isWhole(*width) || !isWhole(*height)) {
        throw UsageError("--size takes WIDTHxHEIGHT, e.g. 1280x720, not " + host::quoted(text));
    }
    if (*width < 1 || *height < 1) throw UsageError("--size takes at least 1 pixel a side, not " + host::quoted(text));
    // The side checks come first, so pictureSizeAccepted and the int64 conversions only ever see
    // sides no larger than kLargestCommandPictureSide.
    const bool accepted = *width <= host::kLargestCommandPictureSide && *height <= host::kLargestCommandPictureSide &&
                          host::pictureSizeAccepted(int64_t(*width), int64_t(*height));
    if (!accepted) throw UsageError("--size takes " + host::pictureLimitsText() + ", not " + host::quoted(text));
    options.width = int(*width);
    options.height = int(*height);
    // Recorded so that parseRenderOptions can reject --size together with --input.
    options.sizeGiven = true;
}

// Splits at the first '=' (the name may not be empty), then the value at its first ':'. E.g.
// "Angle=0:90" gives from "0" to "90", "Angle=45" gives no `to`, and "A=1:2:3" gives from "1" to
// "2:3".
ControlSetting setting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError("--set takes CONTROL=VALUE or CONTROL=FROM:TO, not " + host::quoted(text));
    }
    ControlSetting parsed{text.substr(0, equals), text.substr(equals + 1), std::nullopt};
    const size_t colon = parsed.from.find(':');
    if (colon != std::string::npos) {
        parsed.to = parsed.from.substr(colon + 1);
        parsed.from.resize(colon);
    }
    return parsed;
}

}  // namespace

// Only these exact lowercase words are accepted.
Framework parseFramework(const std::string& text) {
    if (text == "opencl") return Framework::OpenCL;
    if (text == "metal") return Framework::Metal;
    if (text == "cuda") return Framework::CUDA;
    if (text == "cpu") return Framework::CPU;
    throw UsageError("--framework takes opencl, metal, cuda or cpu, not " + host::quoted(text));
}

// Used in the render summary; the default branch covers CPU.
const char* frameworkName(Framework framework) {
    switch (framework) {
        case Framework::OpenCL:
            return "OpenCL";
        case Framework::Metal:
            return "Metal";
        case Framework::CUDA:
            return "CUDA";
        default:
            return "CPU";
    }
}

// A later option replaces an earlier one, except --set, whose values accumulate in order. The loop
// does not stop at --help, so an unknown option after it still throws.
RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    // Holds the text of --time for checkTimes' message; "0" matches the default time when --time
    // is not given.
    std::string timeText = "0";
    double frames = options.frames;  // an int once it is known to fit the time records
    for (Arguments arguments(args); arguments.next();) {
        const std::string& option = arguments.option();
        if (arguments.isHelp()) {
            options.help = true;
        } else if (option == "--host") {
            const std::string& text = arguments.value();
            if (text != "aftereffects" && text != "premiere") {
                throw UsageError("--host takes aftereffects or premiere, not " + host::quoted(text));
            }
            options.premiere = text == "premiere";
        } else if (option == "--input") {
            options.input = arguments.value();
        } else if (option == "--output") {
            options.output = arguments.value();
        } else if (option == "--framework") {
            options.framework = parseFramework(arguments.value());
        } else if (option == "--preset") {
            options.preset = arguments.value();
        } else if (option == "--set") {
            options.settings.push_back(setting(arguments.value()));
        } else if (option == "--time") {
            timeText = arguments.value();
            options.time = number(option, timeText, "a number", any);  // its range: checkTimes
        } else if (option == "--frames") {
            // Its largest: checkTimes.
            frames = number(option, arguments.value(), "a whole number of at least 1",
                            [](double n) { return n >= 1 && isWhole(n); });
        } else if (option == "--fps") {
            using host::kSlowestFramesPerSecond, host::kFastestFramesPerSecond;
            const std::string rates =
                "a number from " + shown(kSlowestFramesPerSecond) + " to " + shown(kFastestFramesPerSecond);
            options.fps = number(option, arguments.value(), rates, [](double fps) {
                return fps >= kSlowestFramesPerSecond && fps <= kFastestFramesPerSecond;
            });
        } else if (option == "--size") {
            readSize(arguments.value(), options);
        } else if (option == "--png-depth") {
            const auto eightOrSixteen = [](double depth) { return depth == 8 || depth == 16; };
            // The predicate lets through only 8 or 16, so the int conversion is exact.
            options.pngDepth = int(number(option, arguments.value(), "8 or 16", eightOrSixteen));
        } else {
            throw UsageError("unknown option " + host::quoted(option));
        }
    }
    // Help needs neither a consistent set of options nor an output name.
    if (options.help) return options;
    if (options.input && options.sizeGiven) {
        throw UsageError("--size sets the size of the built-in test card; it cannot be used with --input");
    }
    if (options.premiere && options.framework == Framework::CPU) {
        throw UsageError("--host premiere renders through the GPU filter: --framework cpu cannot be used with it");
    }
    // Must run before the conversion below: it bounds frames so that int(frames) is in range.
    checkTimes(options, frames, timeText);
    options.frames = int(frames);
    const FramePattern output = checkedOutputName("--output", options.output);
    // Several frames need a numbered output name, or every frame would go to the same file.
    if (options.frames > 1 && !output.numbered()) {
        throw UsageError("--output must hold one frame-number field such as %04d when rendering several frames");
    }
    return options;
}

}  // namespace cli
