/*
 * Turns the script's licence line into the path to open and, for a cabinet, what to extract first;
 * it opens and extracts nothing itself.
 */
#include "wizard/LicenseSource.h"

#include "base/Paths.h"
#include "script/InfFile.h"
#include "wizard/PageSettingsRule.h"

LicenseSource LocateLicense(InfFile& script, const std::string& sourceFolder, const std::string& tempFolder)
{
    LicenseSource source;
    // The reads below give only a field number: they work on the line found here.
    if (!script.FindLine("Settings", "LicenseFile"))
        return source;
    source.bDeclared = true;
    const std::string file = script.GetString(1, "");
    source.bRichText = script.GetInt(2, 0) > 0;
    const std::string cabinet = script.GetString(3, "");
    if (file.empty())
        return source;
    if (cabinet.empty()) {
        source.strFile = JoinPath(sourceFolder, file);
        return source;
    }
    // The member lands in the temporary folder under its own name: it must stay inside it.
    if (!IsPlainFileName(file))
        return source;
    source.strCabinet = JoinPath(sourceFolder, cabinet);
    source.strMember = file;
    // With field 1 "a.rtf" and a cabinet named, this is "a.rtf" in tempFolder.
    source.strFile = JoinPath(tempFolder, file);
    return source;
}
