// A command's options, read one after another: flags, and options followed by their value.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line the user must correct: the message says what is wrong (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next option; false once every one is read.
    bool next() {
        at_ = next_++;
        return at_ < args_.size();
    }
    const std::string& option() const { return args_[at_]; }
    bool isHelp() const { return option() == "--help" || option() == "-h"; }
    // The word after the option, which is then read too; a UsageError when there is none.
    const std::string& value() {
        if (next_ >= args_.size()) throw UsageError(option() + " needs a value");
        return args_[next_++];
    }

private:
    const std::vector<std::string>& args_;
    size_t at_ = 0;
    size_t next_ = 0;
};

}  // namespace cli
