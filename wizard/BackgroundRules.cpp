/*
 * Turns script values and screen sizes into the colours, times and font sizes of the background
 * window. Unusable colour fields become 0, overlong periods are capped and a height of zero or
 * less gives an empty table, so nothing here reports an error.
 */
#include "wizard/BackgroundRules.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

BYTE ColorChannel(const char* field)
{
    if (!field)
        return 0;
    while (*field == ' ' || *field == '\t')
        ++field;
    if (!*field)
        return 0;
    char* end = nullptr;
    errno = 0;
    // Base 0 also reads a leading 0 as octal, so "010" is 8. The mask at the end turns "300" into
    // 44 and "-1" into 255.
    long value = std::strtol(field, &end, 0);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Half a number is no number: "12abc" counts as a missing field, not as 12.
    if (end == field || (end && *end) || errno == ERANGE)
        return 0;
    return static_cast<BYTE>(static_cast<unsigned long>(value) & 0xFF);
}

void ApplyGradientFields(const std::vector<std::string>& fields, BackgroundSettings& settings)
{
    BYTE channel[6] = {};
    for (size_t i = 0; i < 6 && i < fields.size(); ++i)
        channel[i] = ColorChannel(fields[i].c_str());
    settings.crTop = RGB(channel[0], channel[1], channel[2]);
    settings.crBottom = RGB(channel[3], channel[4], channel[5]);
}

DWORD BillboardPeriod(int seconds)
{
    if (seconds <= 0)
        return 0;
    // Larger values would overflow an int in milliseconds; they all become 2147483000.
    if (seconds > INT_MAX / 1000)
        return static_cast<DWORD>(INT_MAX / 1000) * 1000;
    return static_cast<DWORD>(seconds) * 1000;
}

std::vector<COLORREF> GradientTable(COLORREF top, COLORREF bottom, int height)
{
    std::vector<COLORREF> table;
    if (height <= 0)
        return table;
    table.reserve(static_cast<size_t>(height));
    const int r = GetRValue(top), g = GetGValue(top), b = GetBValue(top);
    const int dr = r - GetRValue(bottom), dg = g - GetGValue(bottom), db = b - GetBValue(bottom);
    for (int i = 0; i < height; ++i)
        table.push_back(RGB(r - MulDiv(i, dr, height), g - MulDiv(i, dg, height), b - MulDiv(i, db, height)));
    return table;
}

int TitleFontHeight(int screenWidth) { return screenWidth * 50 / 1024; }
int TitleFontWidth(int screenWidth) { return screenWidth * 20 / 1024; }

bool IsTimeForNextBillboard(DWORD now, DWORD lastChange, DWORD period)
{
    // The unsigned difference survives a wrap: now 5 and lastChange 0xFFFFFFF0 give 21.
    return period == 0 || now - lastChange > period;
}

std::string AppendSearchFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return path;
    return path.empty() ? folder : path + ";" + folder;
}
