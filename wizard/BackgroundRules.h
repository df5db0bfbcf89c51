#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What the background window takes from [Settings].
struct BackgroundSettings {
    COLORREF crTop = RGB(0, 0, 255);
    COLORREF crBottom = RGB(0, 0, 0);
    std::string strText;
    DWORD dwPeriod = 0; // milliseconds between billboards; 0: one at every copied file
};

// One colour channel of a "GradientColors" field: a number as the scripts write them (decimal,
// 0x hex), of which only the low 8 bits count; a missing field or anything else is 0.
BYTE ColorChannel(const char* field);

// The two colours of a "GradientColors" line: fields 1-3 the top colour, 4-6 the bottom one.
// `fields` holds the line's fields from field 1 on (fewer than six when the line is short).
void ApplyGradientFields(const std::vector<std::string>& fields, BackgroundSettings& settings);

// "BillboardsPeriod" in seconds as the period in milliseconds; negative or absurd values are
// taken as they come but never wrap around.
DWORD BillboardPeriod(int seconds);

// The colour of each of `height` pixel lines going from `top` to `bottom`.
std::vector<COLORREF> GradientTable(COLORREF top, COLORREF bottom, int height);

// The title font's cell for a screen that wide.
int TitleFontHeight(int screenWidth);
int TitleFontWidth(int screenWidth);

// Whether a copied file brings the next billboard: at every file when the period is 0, else
// when more than the period has passed since the last change (tick counts may wrap).
bool IsTimeForNextBillboard(DWORD now, DWORD lastChange, DWORD period);

// The billboards of a run, shown in order; the last stays when the list is exhausted.
class BillboardCursor {
public:
    void Assign(std::vector<std::string> names)
    {
        m_names = std::move(names);
        m_nNext = 0;
    }
    void Append(const std::string& name) { m_names.push_back(name); }
    void Restart() { m_nNext = 0; }
    bool HasNext() const { return m_nNext < m_names.size(); }
    // The next name, moving on; empty when there is none.
    std::string TakeNext() { return HasNext() ? m_names[m_nNext++] : std::string(); }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::vector<std::string> m_names;
    size_t m_nNext = 0;
};

// A search path of folders separated by ";" with `folder` added at its end.
std::string AppendSearchFolder(const std::string& path, const std::string& folder);
