#pragma once
#include "TextFiles.h"

#include <optional>
#include <string>

namespace e2e {

// A new, empty folder under the temporary folder (a distribution, a work area), removed with
// everything in it when the object ends. One that cannot be created fails the test, and its
// paths then name an invalid folder: nothing written through them lands anywhere.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "e2e");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool IsValid() const { return m_valid; }
    const std::string& Path() const { return m_path; }
    // `relative` may use / or \ and name sub-folders.
    std::string PathOf(const std::string& relative) const;

    // Creates the sub-folders the file needs.
    bool WriteText(const std::string& relative, const std::string& utf8, Encoding encoding = Encoding::Utf8) const;
    bool WriteBytes(const std::string& relative, const std::string& bytes) const;
    std::optional<std::string> ReadBytes(const std::string& relative) const;
    bool CreateFolder(const std::string& relative) const;

private:
    // Empty on success, else why the folder could not be made.
    std::string Create(const std::string& prefix);

    std::string m_path;
    bool m_valid = false;
};

// Creates a folder with all its parents.
bool CreateFolderTree(const std::string& path);
// Removes a folder and everything in it; true when it is gone.
bool RemoveFolderTree(const std::string& path);

}  // namespace e2e
