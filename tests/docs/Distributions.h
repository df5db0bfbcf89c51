#pragma once
#include <string>
#include <vector>

// Distributions made from the repository's product sources the way tools/make-distribution.sh
// makes them, so that the tests run what the guides quote.
namespace docs {

// The repository (--source=<folder>) and a file of it as bytes ("" when missing).
std::string SourceRoot();
std::string RepositoryFile(const std::string& relative);

// Copies a product source folder into a distribution folder: scripts and texts (.inf, .ini,
// .txt) from UTF-8 to code page 1251, other files as they are; notes (.md) and the key store's
// user list stay behind. Then setup.exe. False, with the test failed, when a file cannot be made.
bool MakeDistribution(const std::string& source, const std::string& distribution);

// The sample product's own programs, which the repository does not hold: the project's
// stand-ins for the service, the COM control, the logon loader, the module and the two external
// programs (one in redist\, one in redist1.cab).
bool AddSamplePrograms(const std::string& distribution);

// The product folder a first installation without -d chooses: Program Files and the subfolder.
std::string ProgramsFolder(const std::string& subfolder);

// The files below a folder, relative paths with "\"; folders end in "\".
std::vector<std::string> FilesBelow(const std::string& folder);

} // namespace docs
