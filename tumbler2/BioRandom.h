#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Fills pBuffer with nLength random bytes gathered from the user's mouse strokes and key
// presses in a modal dialog. Returns 0 when the buffer is full, 1 when the user cancelled or
// the dialog could not be shown; after 1 the buffer must not be used.
int __cdecl BioRandom(unsigned char* pBuffer, unsigned int nLength);

typedef int(__cdecl* BioRandomFunction)(unsigned char* pBuffer, unsigned int nLength);

#ifdef __cplusplus
}
#endif
