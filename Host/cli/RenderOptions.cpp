#include "RenderOptions.h"

#include <charconv>
#include <cmath>
#include <regex>

#include "FramePattern.h"

namespace cli {
namespace {

double number(const std::string& option, const std::string& text) {
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw UsageError(option + " takes a number, not '" + text + "'");
}

int wholeNumber(const std::string& option, const std::string& text, int lowest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest) {
        throw UsageError(option + " takes a whole number of at least " + std::to_string(lowest) + ", not '" + text + "'");
    }
    return value;
}

ControlSetting setting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError("--set takes CONTROL=VALUE or CONTROL=FROM:TO, not '" + text + "'");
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
    throw UsageError("--framework takes opencl, metal, cuda or cpu, not '" + text + "'");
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
            return args[++i];
        };
        if (option == "--host") {
            const std::string& text = value();
            if (text != "aftereffects" && text != "premiere") {
                throw UsageError("--host takes aftereffects or premiere, not '" + text + "'");
            }
            options.premiere = text == "premiere";
        } else if (option == "--input") {
            options.input = value();
        } else if (option == "--output") {
            options.output = value();
        } else if (option == "--framework") {
            options.framework = parseFramework(value());
        } else if (option == "--preset") {
            options.preset = value();
        } else if (option == "--set") {
            options.settings.push_back(setting(value()));
        } else if (option == "--time") {
            options.time = number(option, value());
        } else if (option == "--frames") {
            options.frames = wholeNumber(option, value(), 1);
        } else if (option == "--fps") {
            options.fps = number(option, value());
            if (options.fps <= 0) throw UsageError("--fps takes a number above 0");
        } else if (option == "--size") {
            static const std::regex size(R"(([1-9][0-9]{0,4})x([1-9][0-9]{0,4}))");
            std::smatch match;
            const std::string& text = value();
            if (!std::regex_match(text, match, size)) throw UsageError("--size takes WIDTHxHEIGHT, e.g. 1280x720, not '" + text + "'");
            options.width = std::stoi(match[1]);
            options.height = std::stoi(match[2]);
            if (options.width > 16384 || options.height > 16384) throw UsageError("--size is limited to 16384x16384");
            options.sizeGiven = true;
        } else if (option == "--png-depth") {
            const std::string& text = value();
            if (text != "8" && text != "16") throw UsageError("--png-depth takes 8 or 16, not '" + text + "'");
            options.pngDepth = std::stoi(text);
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    if (options.input && options.sizeGiven) {
        throw UsageError("--size sets the size of the built-in test card; it cannot be used with --input");
    }
    if (options.premiere && options.framework == Framework::CPU) {
        throw UsageError("--host premiere renders through the GPU filter: --framework cpu cannot be used with it");
    }
    const FramePattern pattern(options.output);
    if (options.frames > 1 && !pattern.numbered()) {
        throw UsageError("--output must hold one frame-number field such as %04d when rendering several frames");
    }
    return options;
}

}  // namespace cli
