#include "PictureFiles.h"

#include <cstdio>
#include <cstring>

namespace testdriver {
namespace {

const size_t kMaxNameBytes = 80;

void Put16(std::vector<unsigned char>& out, size_t at, unsigned value)
{
    out[at] = static_cast<unsigned char>(value);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

void Put32(std::vector<unsigned char>& out, size_t at, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

std::string PictureFileName(int boxNumber, const std::string& caption)
{
    std::string name;
    for (char c : caption) {
        const unsigned char u = static_cast<unsigned char>(c);
        name += u < 0x20 || std::strchr("<>:\"/\\|?*", c) ? '_' : c;
    }
    if (name.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        // Never half a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.erase(cut);
    }
    // Windows drops trailing dots and blanks from a file name.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty())
        name = "box";
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", boxNumber);
    return number + name + ".bmp";
}

size_t BmpRowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

std::vector<unsigned char> BmpFile(int width, int height, const std::vector<unsigned char>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != BmpRowBytes(width) * height)
        return {};
    const size_t headers = 14 + 40;
    std::vector<unsigned char> file(headers, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<unsigned long>(headers + pixels.size()));
    Put32(file, 10, static_cast<unsigned long>(headers));
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<unsigned long>(width));
    Put32(file, 22, static_cast<unsigned long>(height));
    Put16(file, 26, 1);
    Put16(file, 28, 24);
    Put32(file, 34, static_cast<unsigned long>(pixels.size()));
    Put32(file, 38, 2835); // 72 dpi
    Put32(file, 42, 2835);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

} // namespace testdriver
