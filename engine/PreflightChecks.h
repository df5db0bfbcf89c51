#pragma once

// Administrator rights: the service control manager opens with full access (NT family only).
bool HasAdministratorRights(bool isNT);

extern const char kSharedDllsKey[];
// The shared-DLL key can be opened for writing.
bool CanWriteSharedDllKey();
