// Log lines as the device tests compare them: time stamps gone and the line numbers of error lines written "N",
// so that a test states the file, the function and the text of each line, in order.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qvtest {

inline std::string logged(const std::string& text) { return "KWT :: " + text; }

inline std::string loggedError(const std::string& file, const std::string& function, const std::string& text) {
    return "KWT :: ERROR [" + file + ":N:" + function + "] :: " + text;
}

inline std::string withLineNumberHidden(const std::string& line) {
    static const std::regex lineNumber(R"(^(KWT :: ERROR \[[^:\]]+):\d+:)");
    return std::regex_replace(line, lineNumber, "$1:N:");
}

// The lines from `first` on, with line numbers written "N".
inline std::vector<std::string> withLineNumbersHidden(const std::vector<std::string>& lines, size_t first = 0) {
    std::vector<std::string> result;
    for (size_t i = first; i < lines.size(); ++i) result.push_back(withLineNumberHidden(lines[i]));
    return result;
}

// The messages of a log file, in order, without time stamps and with line numbers written "N". A message of
// several lines (a compiler's log) is one entry: the lines after its first carry no time stamp.
inline std::vector<std::string> loggedMessages(const std::filesystem::path& file) {
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> messages;
    if (!std::filesystem::exists(file)) return messages;
    for (const std::string& line : readLines(file)) {
        if (std::regex_search(line, stamp) || messages.empty()) {
            messages.push_back(withLineNumberHidden(withoutTimeStamp(line)));
        } else {
            messages.back() += "\n" + line;
        }
    }
    return messages;
}

}  // namespace qvtest
