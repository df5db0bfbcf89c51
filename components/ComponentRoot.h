#pragma once
#include <string>

class Component;
class DiskSpaceList;
class SetupLog;
struct ShellLinkGroup;

// What a component needs from the root of its tree (the installer): the flat list of all
// components, where scripts and sources are, the log, the working folder and the disk-space
// list. The root lives in the engine; the component layer sees only this.
class ComponentRoot {
public:
    virtual void AttachComponent(Component* component) = 0;
    virtual void DetachComponent(Component* component) = 0;
    // Finds a script along the search path; empty when it is not there.
    virtual std::string FindScript(const char* fileName) const = 0;
    virtual void AddLinkGroup(const ShellLinkGroup& group) = 0;
    virtual SetupLog& Log() = 0;
    virtual const std::string& SourcePath() const = 0;
    virtual const std::string& WorkFolderPath() const = 0;
    // The disk-space list between a rebuild and the preparation of the file queue; null otherwise.
    virtual DiskSpaceList* DiskSpace() = 0;
    // Gives a component's script its directory ids before its sections are read.
    virtual void SetComponentDirectoryIds(Component& component) = 0;

protected:
    ~ComponentRoot() = default;
};
