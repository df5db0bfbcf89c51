#pragma once
#include <optional>
#include <string>

namespace e2e {

// The value of "--name=value" on the test program's command line (add_wine_test passes them).
std::optional<std::string> FindTestArgument(const std::string& name);

// A binary of the build as a Windows path: from "--name=<path>" on the command line, else
// "<SETUP_BIN_DIR>\<name>.exe". Empty when neither says.
std::string BinaryPath(const std::string& name);

// The value of an environment variable, empty when unset.
std::string EnvironmentValue(const std::string& name);

}  // namespace e2e
