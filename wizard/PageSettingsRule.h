#pragma once
#include <windows.h>

#include <string>

// A page's line of [Wizard Pages]: "Page = picture, cabinet, shown".
struct PageSettingsLine {
    std::string strPicture; // field 1: ".n" a picture of the program, else a bitmap file
    std::string strCabinet; // field 2: the cabinet of the source folder that holds the file
    int nShown = 1;         // field 3: 0 hides the page
};

// What the line makes of a page.
struct PageSettings {
    UINT nPictureId = 0;
    // The bitmap file when nPictureId is 0: as written, or (strCabinet set) the member of that
    // cabinet to take out into the run's temporary folder.
    std::string strPictureFile;
    std::string strCabinet;
    bool bSkip = false;
    // The member named is no plain file name: nothing is taken out of the cabinet for it.
    bool bUnsafeMember = false;
};

// The side picture and skip flag of a page: the defaults without a line, else the line's.
PageSettings ResolvePageSettings(const PageSettingsLine* line);

// A cabinet member that lands inside the folder it is taken out into: a plain file name.
bool IsPlainFileName(const std::string& name);

// Two pages show the same side picture: the same resource, or both a file of the same name
// (case counts).
bool IsSamePicture(UINT firstId, const std::string& firstFile, UINT secondId, const std::string& secondFile);
