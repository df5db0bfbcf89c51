#pragma once
#include <string>
#include <vector>

namespace testdriver {

// "03-Мастер установки.bmp": the box number and the caption, with what a file name cannot hold
// replaced by '_' (UTF-8).
std::string PictureFileName(int boxNumber, const std::string& caption);

// A whole 24-bit BMP file: headers, then `pixels` (rows bottom-up, each padded to 4 bytes, as a
// bottom-up 24-bit DIB holds them). Empty when `pixels` has the wrong size.
std::vector<unsigned char> BmpFile(int width, int height, const std::vector<unsigned char>& pixels);
size_t BmpRowBytes(int width);

} // namespace testdriver
