#include "RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "FramePattern.h"
#include "Render/PictureLimits.h"
#include "Render/TimeRecords.h"
#include "ShownText.h"

namespace cli {
namespace {

double number(const std::string& option, const std::string& text) {
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw UsageError(option + " takes a number, not " + host::quoted(text));
}

int wholeNumber(const std::string& option, const std::string& text, int lowest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest) {
        throw UsageError(option + " takes a whole number of at least " + std::to_string(lowest) +
                         ", not " + host::quoted(text));
    }
    return value;
}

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
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.back() == '.') digits.pop_back();
    return digits;
}

// The output names a PNG file (any case of ".png"), its frame-number field, if any, in the file's own name.
void checkOutput(const std::string& output) {
    if (output.empty()) throw UsageError("--output takes the name of a PNG file, not ''");
    const FramePattern pattern(output);
    const std::filesystem::path first(pattern.name(0)), second(pattern.name(1));
    if (first.parent_path() != second.parent_path()) {
        throw UsageError("--output holds its frame-number field in the file's name, not in a folder's: " +
                         host::quoted(output));
    }
    std::string ending = first.filename().string();
    ending = ending.substr(ending.size() - std::min<size_t>(ending.size(), 4));
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ending != ".png") {
        throw UsageError("--output names a PNG file, whose name ends in .png: not " + host::quoted(output));
    }
}

// Every frame's time, and so its number, fits the host's time records.
void checkTimes(const RenderOptions& options, const std::string& timeText) {
    const double largest = host::largestRecordedSeconds(options.fps);
    const double span = (options.frames - 1) / options.fps;
    const std::string rate = " at " + shown(options.fps) + " fps";
    if (span > 2 * largest) {
        const double most = std::floor(2 * largest * options.fps) + 1;
        throw UsageError("--frames: at most " + shown(most) + " frames fit the host's time records" + rate);
    }
    if (options.time < -largest || options.time > largest - span) {
        throw UsageError("--time takes the first frame's time from " + shown(-largest, Rounding::Up) + " to " +
                         shown(largest - span, Rounding::Down) + " seconds" + rate +
                         (options.frames > 1 ? " and " + std::to_string(options.frames) + " frames" : "") + ", not " +
                         host::quoted(timeText));
    }
}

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

Framework parseFramework(const std::string& text) {
    if (text == "opencl") return Framework::OpenCL;
    if (text == "metal") return Framework::Metal;
    if (text == "cuda") return Framework::CUDA;
    if (text == "cpu") return Framework::CPU;
    throw UsageError("--framework takes opencl, metal, cuda or cpu, not " + host::quoted(text));
}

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

RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    std::string timeText = "0";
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
            options.time = number(option, timeText);
        } else if (option == "--frames") {
            options.frames = wholeNumber(option, arguments.value(), 1);
        } else if (option == "--fps") {
            const std::string& text = arguments.value();
            options.fps = number(option, text);
            if (options.fps < host::kSlowestFramesPerSecond || options.fps > host::kFastestFramesPerSecond) {
                throw UsageError("--fps takes a number from " + shown(host::kSlowestFramesPerSecond) + " to " +
                                 shown(host::kFastestFramesPerSecond) + ", not " + host::quoted(text));
            }
        } else if (option == "--size") {
            static const std::regex size(R"(([1-9][0-9]{0,4})x([1-9][0-9]{0,4}))");
            std::smatch match;
            const std::string& text = arguments.value();
            if (!std::regex_match(text, match, size)) {
                throw UsageError("--size takes WIDTHxHEIGHT, e.g. 1280x720, not " + host::quoted(text));
            }
            options.width = std::stoi(match[1]);
            options.height = std::stoi(match[2]);
            if (!host::pictureSizeAccepted(options.width, options.height)) {
                throw UsageError("--size takes " + host::pictureLimitsText() + ", not " + host::quoted(text));
            }
            options.sizeGiven = true;
        } else if (option == "--png-depth") {
            const std::string& text = arguments.value();
            if (text != "8" && text != "16") throw UsageError("--png-depth takes 8 or 16, not " + host::quoted(text));
            options.pngDepth = std::stoi(text);
        } else {
            throw UsageError("unknown option " + host::quoted(option));
        }
    }
    if (options.help) return options;
    if (options.input && options.sizeGiven) {
        throw UsageError("--size sets the size of the built-in test card; it cannot be used with --input");
    }
    if (options.premiere && options.framework == Framework::CPU) {
        throw UsageError("--host premiere renders through the GPU filter: --framework cpu cannot be used with it");
    }
    checkOutput(options.output);
    if (options.frames > 1 && !FramePattern(options.output).numbered()) {
        throw UsageError("--output must hold one frame-number field such as %04d when rendering several frames");
    }
    checkTimes(options, timeText);
    return options;
}

}  // namespace cli
