// The effect's log in a fresh folder, for tests of one form of the effect's code: both forms' log locations
// (HOME for macOS, TMPDIR for Windows) point into a temporary folder, and the log starts empty.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "LogsController.h"
#include "TestSupport.h"

class EffectLog {
public:
    EffectLog() {
        EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
        file_ = Logger::getInstance().getData()->logFile;
        std::filesystem::remove(file_);  // the folder-creation line
    }

    // The lines logged so far, without time stamps and with the line numbers of error lines as "N".
    std::vector<std::string> lines() const {
        static const std::regex lineNumber(R"(^(KWT :: ERROR \[[^:\]]+):\d+:)");
        std::vector<std::string> lines;
        if (!std::filesystem::exists(file_)) return lines;
        for (const std::string& line : qvtest::readLines(file_)) {
            lines.push_back(std::regex_replace(qvtest::withoutTimeStamp(line), lineNumber, "$1:N:"));
        }
        return lines;
    }

    const std::filesystem::path& file() const { return file_; }

private:
    qvtest::TempDir root_;
    qvtest::ScopedEnv home_{"HOME", root_.str()};
    qvtest::ScopedEnv temp_{"TMPDIR", root_.str()};
    std::filesystem::path file_;
};
