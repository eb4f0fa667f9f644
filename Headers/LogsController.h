// The effect's log: every line goes to the debug output and is appended, time-stamped, to the log file that
// global set-up chooses. The line functions are file-local: every source file that includes this header has its
// own copy of them; the Logger holding the paths is one per module.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "LogFiles.h"
#include "LogLocation.h"

class Logger {
public:
    static Logger& getInstance() {
        if (!instance) instance = createInstance();
        return *instance;
    }
    static std::unique_ptr<Logger> createInstance() { return std::unique_ptr<Logger>(new Logger()); }
    Logger* getData() { return this; }

    char logFile[260];
    char logDir[260];

private:
    Logger() : logFile{}, logDir{} {}
    static inline std::unique_ptr<Logger> instance;
};

namespace qvlog {

// Stores the log's folder and file paths; throws when the 260-character buffers cannot hold them whole: lines
// appended at a cut path would grow a stray file that no set-up resets.
inline void storePaths(Logger& logger, const std::string& folder, const std::string& file) {
    const auto refuse = [](const char* what, const std::string& path) {
        throw std::length_error(std::string("Log ") + what + " path is longer than " +
                                std::to_string(sizeof(Logger::logFile) - 1) + " characters: " + path);
    };
    if (folder.size() >= sizeof(logger.logDir)) refuse("folder", folder);
    if (file.size() >= sizeof(logger.logFile)) refuse("file", file);
    std::memcpy(logger.logFile, file.c_str(), file.size() + 1);
    std::memcpy(logger.logDir, folder.c_str(), folder.size() + 1);
}

// Takes the log's location once its paths fit and its folder may hold the log (prepareFolder), holding that folder
// open in place of the previous one; returns whether the folder was created. Otherwise both paths are emptied and
// no folder is held, so that later lines reach the debug output only, and the reason is thrown.
inline bool takeLocation(Logger& logger, const LogLocation& location) {
    try {
        storePaths(logger, location.folder, location.file);
        const PreparedFolder folder = prepareFolder(location.folder);
        heldLogFolder.hold(folder.descriptor);
        return folder.created;
    } catch (...) {
        logger.logFile[0] = '\0';
        logger.logDir[0] = '\0';
        heldLogFolder.hold(-1);
        throw;
    }
}

// The part of a compile-time source path after its last separator.
inline const char* baseName(const char* path, const char* separators) {
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (std::strchr(separators, *p)) base = p + 1;
    }
    return base;
}

// The class-qualified function name that the Windows compiler reports, from this compiler's pretty function
// name: "int PrGPUFilterBase::GetParam(int, long int)" gives "PrGPUFilterBase::GetParam", and a lambda inside
// ApplyPreset gives "ApplyPreset::<lambda_1>::operator ()".
inline std::string qualifiedFunctionName(const char* prettyFunction) {
    std::string text = prettyFunction;
    const size_t with = text.find(" [with ");
    if (with != std::string::npos) text.erase(with);

    // The qualified name starts after the return type: the last blank outside brackets before the first
    // top-level parameter list.
    size_t nameStart = 0;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == '(' && depth == 0) break;
        if (c == ' ' && depth == 0) nameStart = i + 1;
    }
    std::string name;
    depth = 0;
    for (size_t i = nameStart; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' && depth == 0) {  // a parameter list: skip it
            int parens = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(') ++parens;
                if (text[i] == ')' && --parens == 0) break;
            }
            continue;
        }
        if (c == ' ' && depth == 0) break;  // trailing qualifiers such as const
        if (c == '<') ++depth;
        if (c == '>') --depth;
        name += c;
    }
    const std::string lambdaStart = "<lambda(";
    for (size_t at = name.find(lambdaStart); at != std::string::npos; at = name.find(lambdaStart, at)) {
        const size_t end = name.find(")>", at);
        if (end == std::string::npos) break;
        name.replace(at, end + 2 - at, "<lambda_1>::operator ()");
        at += std::strlen("<lambda_1>::operator ()");
    }
    const std::string anonymous = "{anonymous}";
    for (size_t at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous, at)) {
        name.replace(at, anonymous.size(), "`anonymous-namespace'");
    }
    return name;
}

inline std::string errorLinePrefix(const char* file, int line, const std::string& function) {
#if QV_TARGET_WINDOWS
    const char* base = baseName(file, "\\/");
#else
    const char* base = baseName(file, "/");
#endif
    return "ERROR [" + std::string(base) + ":" + std::to_string(line) + ":" + function + "] :: ";
}

}  // namespace qvlog

#if QV_TARGET_WINDOWS
#define QV_FUNCTION_NAME ::qvlog::qualifiedFunctionName(__PRETTY_FUNCTION__)
#else
#define QV_FUNCTION_NAME std::string(__func__)
#endif

static inline void simple_log(const std::string& message, const std::string& path);
static inline void output_debug(const std::ostringstream& stream);

#if QV_TARGET_MACOS
// The debug output of the macOS form: standard output, unchanged.
static inline void OutputDebugString(const char* text) { std::fputs(text, stdout); }
static inline void OutputDebugStringA(const char* text) { std::fputs(text, stdout); }
#define QV_DEBUG_OUTPUT OutputDebugString
#else
#define QV_DEBUG_OUTPUT OutputDebugStringA
#endif

static inline void spdlog_log(std::string message) {
    try {
        Logger* data = Logger::getInstance().getData();
        if (!message.empty()) message = "KWT :: " + message;
        if (!message.empty() && message.back() != '\n') {
            QV_DEBUG_OUTPUT((message + "\n").c_str());
        } else {
            QV_DEBUG_OUTPUT(message.c_str());
            if (!message.empty()) message.pop_back();
        }
        simple_log(message, std::string(data->logFile));
    } catch (const std::exception& e) {
        std::ostringstream failure;
        failure << "Log failed: " << e.what();
        output_debug(failure);
    }
}

static inline void spdlog_log(std::stringstream stream) {
    try {
        spdlog_log(std::string(stream.str()));
    } catch (const std::exception& e) {
        std::ostringstream failure;
        failure << "Log failed: " << e.what();
        output_debug(failure);
    }
}

static inline void simple_log(const std::string& message, const std::string& path) {
    const int file = qvlog::openForAppend(qvlog::heldLogFolder.descriptor(), path);
    if (file < 0) {
        // One write for the whole line, so that lines of concurrent callers stay whole.
        static constexpr char kFailure[] = "Failed to open log file.\n";
        std::cerr.write(kFailure, sizeof(kFailure) - 1);
        std::cerr.flush();
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " " + message + "\n";
    // One write per line, so that lines of concurrent callers stay whole; a line that cannot be written is lost.
    [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
    ::close(file);
}

static inline void output_debug(const std::ostringstream& stream) {
    const std::string text = stream.str();
    if (!text.empty() && text.back() != '\n') {
        OutputDebugStringA((text + "\n").c_str());
    } else {
        OutputDebugStringA(text.c_str());
    }
}

// An error line: file, line and function of the report, then the text.
#define QV_LOG_ERROR(text) QV_LOG_ERROR_AS(QV_FUNCTION_NAME, text)

// An error line reported in the name of `function`: for a helper that does part of that function's work.
#define QV_LOG_ERROR_AS(function, text)                                            \
    do {                                                                           \
        std::stringstream qv_line;                                                 \
        qv_line << ::qvlog::errorLinePrefix(__FILE__, __LINE__, function) << text; \
        spdlog_log(std::move(qv_line));                                            \
    } while (0)

// A plain line: the text alone.
#define QV_LOG(text)                \
    do {                            \
        std::stringstream qv_line;  \
        qv_line << text;            \
        spdlog_log(std::move(qv_line)); \
    } while (0)

// Chooses the log file and folder, creates the folder when it is missing, refuses one that another user could write
// into, and deletes the previous log. Returns an empty text, or the failure message that has also been logged.
inline std::string LoggerInit(const std::string& bundleIdentifier, const std::string& makerFolder) {
    try {
        Logger* data = Logger::getInstance().getData();
#if QV_TARGET_WINDOWS
        const std::optional<qvlog::LogLocation> location = qvlog::windowsLogLocation(bundleIdentifier, makerFolder);
        const char* noLocation = "Failed to get temp path on Windows.";
#else
        const std::optional<qvlog::LogLocation> location = qvlog::macLogLocation(bundleIdentifier, makerFolder);
        const char* noLocation = "Failed to get HOME environment variable.";
#endif
        if (!location) {
            QV_LOG_ERROR(noLocation);
            return noLocation;
        }
        const bool created = qvlog::takeLocation(*data, *location);
        // The previous log, in the folder just checked: not by its path, which may lead elsewhere by now.
        ::unlinkat(qvlog::heldLogFolder.descriptor(), qvlog::nameInFolder(location->file).c_str(), 0);
        if (created) QV_LOG("Folder \"" << location->folder << "\" doesn't exist. Creating...");
        return "";
    } catch (const std::exception& e) {
        const std::string message = std::string("An error occurred in LoggerInit: ") + e.what();
        QV_LOG_ERROR(message);
        return message;
    }
}
