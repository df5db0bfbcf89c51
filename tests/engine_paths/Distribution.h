#pragma once
#include "e2esupport/ScratchFolder.h"
#include "engine/Installer.h"

#include <string>

// A distribution in a fresh scratch folder, removed with everything in it at the end.
class Distribution {
public:
    Distribution();
    ~Distribution();
    Distribution(const Distribution&) = delete;
    Distribution& operator=(const Distribution&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    std::string PathOf(const std::string& relative) const { return Path() + "\\" + relative; }
    // Creates the folders the file needs; returns its full path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    // A setup script: the [Version] header and `body`.
    std::string WriteScript(const std::string& relative, const std::string& body) const;

    // Opens setup.inf of this folder and loads the whole tree, as start-up does.
    bool Load(Installer& installer) const;

private:
    e2e::ScratchFolder m_folder;
};

Component* FindComponent(Installer& installer, const std::string& fileName);
std::string ReadWholeFile(const std::string& path);
