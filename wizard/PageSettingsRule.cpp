/*
 * Decides a page's side picture and skip flag from its script line, without touching files, and
 * holds the name check that cabinet members must pass.
 */
#include "wizard/PageSettingsRule.h"

#include "resources/resource.h"

#include <cstdlib>

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The colon is refused too, as "C:x" would lead to another drive.
    return name.find_first_of("\\/:") == std::string::npos;
}

PageSettings ResolvePageSettings(const PageSettingsLine* line)
{
    PageSettings settings;
    settings.nPictureId = IDB_SIDE_PICTURE;
    if (!line)
        return settings;
    const std::string& picture = line->strPicture;
    if (!picture.empty()) {
        if (picture[0] == '.') {
            // ".2" gives the finish picture; ".7" or ".x" gives id 0 with no file, so no picture
            // is named.
            long number = std::strtol(picture.c_str() + 1, nullptr, 10);
            settings.nPictureId = number == 1 ? IDB_SIDE_PICTURE : number == 2 ? IDB_FINISH_PICTURE : 0;
        } else {
            settings.nPictureId = 0;
            settings.strPictureFile = picture;
            if (!line->strCabinet.empty()) {
                settings.strCabinet = line->strCabinet;
                // The member becomes a file of the temporary folder: "..\x" would land outside it.
                if (!IsPlainFileName(picture)) {
                    settings.bUnsafeMember = true;
                    settings.strPictureFile.clear();
                    settings.strCabinet.clear();
                }
            }
        }
    }
    // Only 0 hides the page, and this holds even when its picture was refused above.
    settings.bSkip = line->nShown == 0;
    return settings;
}

bool IsSamePicture(UINT firstId, const std::string& firstFile, UINT secondId, const std::string& secondFile)
{
    if (firstId != secondId)
        return false;
    // With id 0 on both sides the file names decide; two empty ones count as the same.
    return firstId != 0 || firstFile == secondFile;
}
