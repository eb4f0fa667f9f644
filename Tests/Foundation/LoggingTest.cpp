// The log in one form of the effect (this file is compiled once per form): where it lies, what each line looks
// like on the debug output and in the file, and how it copes with failures and threads.
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "LogsController.h"
#include "TestSupport.h"
#if QV_TARGET_WINDOWS
#include "Win32StandIn.h"
#endif

struct Reporter {
    void report() { QV_LOG_ERROR("member report " << 7); }
};
void reportFromFunction() { QV_LOG_ERROR("free report"); }

namespace {
namespace fs = std::filesystem;

// The debug output of this form: standard output on macOS, the debugger output on Windows.
class DebugOutput {
public:
#if QV_TARGET_WINDOWS
    std::string text() { return capture.joined(); }

private:
    qvtest::DebugOutputCapture capture;
#else
    std::string text() { return capture.text(); }

private:
    qvtest::StreamCapture capture{1};
#endif
};

class Logging : public ::testing::Test {
protected:
    void SetUp() override {
#if QV_TARGET_WINDOWS
        env.emplace("TMPDIR", root.str());
        folder = root.path() / "Vantorell";
#else
        env.emplace("HOME", root.str());
        folder = root.path() / "Desktop" / "Vantorell";
#endif
        logFile = folder / "com.vtl.quorvalline.log";
    }

    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        for (const std::string& line : qvtest::readLines(logFile)) lines.push_back(qvtest::withoutTimeStamp(line));
        return lines;
    }

    qvtest::TempDir root;
    std::optional<qvtest::ScopedEnv> env;
    fs::path folder;
    fs::path logFile;
};


TEST_F(Logging, MissingFolderIsCreatedAndItsLineStartsTheLog) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(std::string(Logger::getInstance().getData()->logFile), logFile.string());
    EXPECT_EQ(std::string(Logger::getInstance().getData()->logDir), folder.string() + "/");
    EXPECT_EQ(logLines(), std::vector<std::string>{"KWT :: Folder \"" + folder.string() + "/\" doesn't exist. Creating..."});

    // Next set-up: the folder exists, the old log is deleted, no folder line.
    QV_LOG("old line");
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    EXPECT_FALSE(fs::exists(logFile));
    QV_LOG("new line");
    EXPECT_EQ(logLines(), std::vector<std::string>{"KWT :: new line"});
}

TEST_F(Logging, LinesReachDebugOutputAndFileWithTheirNewlineRules) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    std::filesystem::remove(logFile);
    std::string debug;
    {
        DebugOutput output;
        spdlog_log(std::string("abc"));
        spdlog_log(std::string("one newline\n"));
        spdlog_log(std::string("two newlines\n\n"));
        spdlog_log(std::string(""));
        std::ostringstream failure;
        failure << "Log failed: broken";
        output_debug(failure);
        debug = output.text();
    }
    EXPECT_EQ(debug, "KWT :: abc\nKWT :: one newline\nKWT :: two newlines\n\nLog failed: broken\n");
    const std::vector<std::string> raw = qvtest::readLines(logFile);
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(qvtest::withoutTimeStamp(raw[0]), "KWT :: abc");
    EXPECT_EQ(qvtest::withoutTimeStamp(raw[1]), "KWT :: one newline");
    EXPECT_EQ(qvtest::withoutTimeStamp(raw[2]), "KWT :: two newlines");
    EXPECT_EQ(raw[3], "");                                // the second newline of the message
    EXPECT_EQ(qvtest::withoutTimeStamp(raw[4] + ""), "");  // an empty message: stamp and blank only
    EXPECT_EQ(raw[4].size(), 20u);
}

TEST_F(Logging, ErrorLinesNameFileLineAndFunction) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    std::filesystem::remove(logFile);
    reportFromFunction();
    Reporter().report();
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(KWT :: ERROR \[LoggingTest\.cpp:\d+:reportFromFunction\] :: free report)")))
        << lines[0];
#if QV_TARGET_WINDOWS
    const std::string member = "Reporter::report";
#else
    const std::string member = "report";
#endif
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(KWT :: ERROR \[LoggingTest\.cpp:\d+:)" + member + R"(\] :: member report 7)")))
        << lines[1];
}

// A zone far from UTC, so that a stamp in UTC cannot pass for the local time.
TEST_F(Logging, TimeStampsAreTheLocalTime) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    std::filesystem::remove(logFile);
    const std::time_t aheadOfUtc = 14 * 3600;
    std::time_t before = 0;
    std::time_t after = 0;
    {
        qvtest::ScopedEnv zone("TZ", "QVT-14");  // a POSIX zone, fourteen hours east: no zone files needed
        tzset();                                 // the conversion reads TZ once, not at every call
        before = std::time(nullptr);
        QV_LOG("line");
        after = std::time(nullptr);
    }
    tzset();
    const std::vector<std::string> lines = qvtest::readLines(logFile);
    ASSERT_EQ(lines.size(), 1u);
    std::tm stamp{};
    ASSERT_NE(strptime(lines[0].c_str(), "%Y-%m-%d %H:%M:%S", &stamp), nullptr) << lines[0];
    const std::time_t stampRead = timegm(&stamp);
    EXPECT_GE(stampRead, before + aheadOfUtc) << lines[0];
    EXPECT_LE(stampRead, after + aheadOfUtc) << lines[0];
}

TEST_F(Logging, LinesBeforeSetUpReachOnlyTheDebugOutput) {
    Logger::getInstance().getData()->logFile[0] = '\0';
    DebugOutput output;
    qvtest::StreamCapture errors(2);
    QV_LOG("early");
    EXPECT_EQ(errors.text(), "Failed to open log file.\n");
    EXPECT_EQ(output.text(), "KWT :: early\n");
}

TEST_F(Logging, SetUpFailureIsReturnedAndLogged) {
#if QV_TARGET_WINDOWS
    qvWin32FailGetTempPath(1);
    const std::string expected = "Failed to get temp path on Windows.";
#else
    qvtest::ScopedEnv noHome("HOME", std::nullopt);
    const std::string expected = "Failed to get HOME environment variable.";
#endif
    Logger::getInstance().getData()->logFile[0] = '\0';
    DebugOutput output;
    qvtest::StreamCapture errors(2);
    EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), expected);
    QV_LOG("later");
#if QV_TARGET_WINDOWS
    qvWin32FailGetTempPath(0);
#endif
    EXPECT_EQ(errors.text(), "Failed to open log file.\nFailed to open log file.\n");
    const std::string debug = output.text();
    EXPECT_TRUE(std::regex_search(debug, std::regex(R"(^KWT :: ERROR \[LogsController\.h:\d+:)")));
    EXPECT_NE(debug.find(":: " + expected + "\n"), std::string::npos) << debug;
    EXPECT_FALSE(fs::exists(folder));
}

// The log may lie where other users can put things at its name. A line is appended only to a regular file at the
// name: never through a link, and a FIFO is neither waited for nor written to.
TEST_F(Logging, LinesAreNotWrittenThroughLinksOrIntoFIFOsAtTheLogsName) {
    const fs::path target = root.path() / "target";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool withReader;  // a FIFO that a reader holds open
    };
    const Case cases[] = {
        {"a link to another file", [&] { fs::create_symlink(target, logFile); }, false},
        {"a FIFO with a reader", [&] { ASSERT_EQ(mkfifo(logFile.c_str(), 0600), 0); }, true},
        {"a FIFO without one", [&] { ASSERT_EQ(mkfifo(logFile.c_str(), 0600), 0); }, false},
        {"a folder", [&] { fs::create_directory(logFile); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
        std::ofstream(target) << "kept\n";
        fs::remove(logFile);
        c.plant();
        const int reader = c.withReader ? ::open(logFile.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        {
            DebugOutput output;
            qvtest::StreamCapture errors(2);
            QV_LOG("line");
            EXPECT_EQ(errors.text(), "Failed to open log file.\n");
            EXPECT_EQ(output.text(), "KWT :: line\n");
        }
        EXPECT_EQ(qvtest::readText(target), "kept\n");
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO's reader";
            ::close(reader);
        }
        fs::remove(logFile);
    }
}

// A log folder that another user owns or could write into would let that user put a link at the log's name between
// two lines: set-up refuses it as it refuses a path that does not fit, touching nothing in it, and later lines reach
// the debug output only.
TEST_F(Logging, FoldersThatOtherUsersCouldWriteIntoAreRefused) {
    const passwd* nobody = getpwnam("nobody");
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directories(folder.parent_path());
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
        bool needsRoot;  // to give the folder to another user
    };
    const auto folderWithMode = [&](fs::perms mode) {
        return [&, mode] {
            fs::create_directory(folder);
            fs::permissions(folder, mode);
        };
    };
    const Case cases[] = {
        {"another user's folder",
         [&] {
             fs::create_directory(folder);
             ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         },
         "Log folder belongs to another user", true},
        {"a folder its group can write into", folderWithMode(fs::perms(0775)), "Log folder is writable by other users",
         false},
        {"a folder everyone can write into", folderWithMode(fs::perms(0757)), "Log folder is writable by other users",
         false},
        {"a link to a folder",
         [&] {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, folder);
         },
         "Log folder path is a symbolic link", false},
        {"a file", [&] { std::ofstream(folder) << "not a folder"; }, "Log folder path is not a folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && (geteuid() != 0 || !nobody)) continue;  // only root can give a folder away
        ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");  // a working log first: its path goes too
        fs::remove_all(folder);
        c.make();
        // An earlier log in the refused folder stays as it is.
        const fs::path inside = fs::is_directory(fs::symlink_status(folder)) ? logFile : fs::path();
        if (!inside.empty()) std::ofstream(inside) << "earlier\n";

        DebugOutput output;
        qvtest::StreamCapture errors(2);
        const std::string expected = "An error occurred in LoggerInit: " + c.reason + ": " + folder.string() + "/";
        EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), expected);
        QV_LOG("later");
        EXPECT_STREQ(Logger::getInstance().getData()->logFile, "");
        EXPECT_STREQ(Logger::getInstance().getData()->logDir, "");
        EXPECT_EQ(errors.text(), "Failed to open log file.\nFailed to open log file.\n");
        const std::string debug = output.text();
        EXPECT_NE(debug.find(":: " + expected + "\n"), std::string::npos) << debug;
        EXPECT_NE(debug.find("KWT :: later\n"), std::string::npos) << debug;
        if (!inside.empty()) {
            EXPECT_EQ(qvtest::readText(inside), "earlier\n");
        }
        EXPECT_FALSE(fs::exists(elsewhere / "com.vtl.quorvalline.log"));
        fs::remove_all(folder);
        fs::remove_all(elsewhere);
    }
}

// Whoever owns the folder above the log's folder can rename the log's folder and put a link to any other folder at
// its name while the effect runs: lines keep going into the folder that set-up checked, and none where the link leads.
TEST_F(Logging, LinesStayInTheCheckedFolderWhenALinkTakesItsPlace) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    QV_LOG("first");
    const fs::path renamed = root.path() / "renamed";
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::rename(folder, renamed);
    fs::create_directory_symlink(elsewhere, folder);
    {
        qvtest::StreamCapture errors(2);
        QV_LOG("second");
        QV_LOG("third");
        EXPECT_EQ(errors.text(), "");
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
    std::vector<std::string> lines;
    for (const std::string& line : qvtest::readLines(renamed / logFile.filename())) {
        lines.push_back(qvtest::withoutTimeStamp(line));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"KWT :: Folder \"" + folder.string() + "/\" doesn't exist. Creating...",
                                               "KWT :: first", "KWT :: second", "KWT :: third"}));
}

// The folder set-up makes is one it accepts: open to its owner's writes alone, whatever the umask.
TEST_F(Logging, ANewFolderIsClosedToOtherUsersWhateverTheUmask) {
    const mode_t previous = umask(0);
    const std::string result = LoggerInit("com.vtl.quorvalline", "Vantorell");
    umask(previous);
    ASSERT_EQ(result, "");
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    QV_LOG("line");
    EXPECT_EQ(logLines().back(), "KWT :: line");
}

// A log path that the Logger cannot hold whole fails set-up: nothing is deleted or created, and later lines reach
// the debug output only, not a file at the cut path.
TEST_F(Logging, PathsLongerThanTheBuffersFailSetUpAndLinesReachOnlyTheDebugOutput) {
#if QV_TARGET_WINDOWS
    // A temporary path that does not fit the 260-character buffer counts as no temporary path.
    const fs::path tooDeep = root.path() / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    fs::create_directories(tooDeep);
    {
        qvtest::ScopedEnv tooDeepEnv("TMPDIR", tooDeep.string());
        EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "Failed to get temp path on Windows.");
    }
    const std::string variable = "TMPDIR";
    const fs::path below = "Vantorell";
#else
    const std::string variable = "HOME";
    const fs::path below = fs::path("Desktop") / "Vantorell";
#endif
    const size_t folderTail = below.string().size() + 2;  // the separators before and after it
    const size_t fileName = std::string("com.vtl.quorvalline.log").size();
    const size_t rootSize = root.str().size() + 1;
    struct Case {
        const char* what;
        size_t homeSize;  // of the folder the log lies under
    };
    const Case cases[] = {
        {"folder", 260 - folderTail},
        {"file", 260 - folderTail - fileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A working log first: the failed set-up must not keep its path either.
        ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
        QV_LOG("old line");

        const fs::path deep = root.path() / std::string(c.homeSize - rootSize, 'd');
        fs::create_directories(deep);
        qvtest::ScopedEnv deepEnv(variable, deep.string());
        const fs::path deepFolder = deep / below;
        const std::string path = std::string(c.what) == "folder" ? (deepFolder.string() + "/")
                                                                  : (deepFolder / "com.vtl.quorvalline.log").string();
        ASSERT_EQ(path.size(), 260u);
        DebugOutput output;
        qvtest::StreamCapture errors(2);
        const std::string expected = "An error occurred in LoggerInit: Log " + std::string(c.what) +
                                     " path is longer than 259 characters: " + path;
        EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), expected);
        QV_LOG("later");
        EXPECT_STREQ(Logger::getInstance().getData()->logFile, "");
        EXPECT_STREQ(Logger::getInstance().getData()->logDir, "");
        EXPECT_EQ(errors.text(), "Failed to open log file.\nFailed to open log file.\n");
        EXPECT_NE(output.text().find("KWT :: later\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(deepFolder));
        EXPECT_EQ(logLines().back(), "KWT :: old line") << "the old log is left alone";
        fs::remove_all(deep);
    }
    // Nothing anywhere holds a cut path's file.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.path())) {
        EXPECT_TRUE(entry.is_directory() || entry.path() == logFile) << entry.path();
    }
}

// Failures to open the log from several threads at once: each notice on standard error is one whole line.
TEST_F(Logging, ConcurrentFailuresToOpenTheLogLeaveWholeLines) {
    Logger::getInstance().getData()->logFile[0] = '\0';
    DebugOutput output;
    qvtest::StreamCapture errors(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) QV_LOG("unwritten");
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string expected;
    for (int i = 0; i < 8 * 200; ++i) expected += "Failed to open log file.\n";
    EXPECT_EQ(errors.text(), expected);
}

TEST_F(Logging, ConcurrentLinesArriveWhole) {
    ASSERT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    std::filesystem::remove(logFile);
    DebugOutput output;
    const std::string payload(3000, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < 100; ++i) QV_LOG("thread " << t << " line " << i << " " << payload);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 800u);
    const std::regex whole(R"(KWT :: thread \d line \d+ x{3000})");
    for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, whole));
    const std::string debug = output.text();
    size_t count = 0;
    for (size_t at = 0; (at = debug.find("KWT :: thread", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 800u);
}

TEST(FunctionNames, WindowsFormQualifiesNamesAsItsCompilerDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"int PrGPUFilterBase::GetParam(int, long int)", "PrGPUFilterBase::GetParam"},
        {"PF_Err GlobalSetup(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*)", "GlobalSetup"},
        {"static Logger& Logger::getInstance()", "Logger::getInstance"},
        {"void Machine::GetDeviceInfo(Machine::SystemInfo*)", "Machine::GetDeviceInfo"},
        {"ApplyPreset(PF_InData*, _AEGP_EffectRef*&, PF_ParamDef**, int)::<lambda(int, float)>",
         "ApplyPreset::<lambda_1>::operator ()"},
        {"PF_Err iterateParallel(int (*)(void*, int, int, T*, T*), void*, PF_LayerDef*) [with T = PF_Pixel]",
         "iterateParallel"},
        {"std::vector<int> Table::rows() const", "Table::rows"},
    };
    for (const auto& [pretty, expected] : cases) EXPECT_EQ(qvlog::qualifiedFunctionName(pretty), expected) << pretty;
}

}  // namespace
