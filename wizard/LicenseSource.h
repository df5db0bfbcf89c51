#pragma once
#include <string>

class InfFile;

// Where the licence text comes from: [Settings] "LicenseFile" = file, format, cabinet.
struct LicenseSource {
    bool bDeclared = false; // the line exists
    bool bRichText = false; // field 2 greater than 0
    std::string strFile;    // the file to open; empty: no licence text
    // Set when the file is first taken out of this cabinet of the source folder into the run's
    // temporary folder (strFile is then the extracted file).
    std::string strCabinet;
    std::string strMember;
};

// Reads the line from `script`; `sourceFolder` holds the distribution, `tempFolder` receives an
// extracted file. A member of a cabinet must be a plain file name: any other names no text.
LicenseSource LocateLicense(InfFile& script, const std::string& sourceFolder, const std::string& tempFolder);
