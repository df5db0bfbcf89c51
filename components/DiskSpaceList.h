#pragma once
#include <string>

class Component;

// How much room a selection needs on each drive, computed from the components' install and
// uninstall sections: their file lists, the source files' sizes and the targets they replace.
// The project's own, because the platform's list computes nothing under Wine.
class DiskSpaceList {
public:
    DiskSpaceList();
    ~DiskSpaceList();
    DiskSpaceList(const DiskSpaceList&) = delete;
    DiskSpaceList& operator=(const DiskSpaceList&) = delete;

    // Adds or removes what a component's section copies (+) or deletes (-); idempotent per
    // component and section.
    void AddSection(Component& component, const char* section);
    void RemoveSection(Component& component, const char* section);

    // Bytes the list needs on a drive given as "C:"; negative when it frees space there.
    long long SpaceRequiredOnDrive(const char* drive) const;

private:
    struct Impl;
    Impl* m_pImpl;
};
