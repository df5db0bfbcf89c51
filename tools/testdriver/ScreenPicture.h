#pragma once
#include <windows.h>

#include <string>

namespace testdriver {

struct PictureResult {
    std::string problem;      // why no file was written, or ""
    std::string blankBecause; // the file was written, but blank: why the screen could not be copied
};

// Copies what the screen shows of `window` (its whole window rectangle) into a 24-bit BMP file.
// A screen that cannot be copied (Wine's null display driver) gives a blank picture of the right size.
PictureResult SaveWindowPicture(HWND window, const std::wstring& path);

} // namespace testdriver
