#include "tumbler2/BioRandom.h"

#include <windows.h>

#include <cstring>

#include "tumbler2/BioRandomDialog.h"
#include "tumbler2/BitCollector.h"

// The library's own image: its dialog and strings, whichever program loaded it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" int __cdecl BioRandom(unsigned char* pBuffer, unsigned int nLength)
{
    // Refused before anything is touched: a missing buffer, or one so long that its bit
    // count would wrap and a short fill would pass for a full one.
    if ((!pBuffer && nLength != 0) || nLength > BitCollector::kMaxLength)
        return 1;
    if (nLength != 0)
        memset(pBuffer, 0, nLength);

    BioRandomDialog dialog(reinterpret_cast<HINSTANCE>(&__ImageBase), pBuffer, nLength);
    return dialog.Run() == IDOK ? 0 : 1;
}
