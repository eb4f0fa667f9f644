#pragma once

#include <stdexcept>
#include <string>

namespace host {

// A failure of the host itself (a module that cannot be loaded, a bad request), with a message for the user.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host
