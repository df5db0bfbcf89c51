#include "components/DiskSpaceList.h"

// Not written yet.
struct DiskSpaceList::Impl {};
DiskSpaceList::DiskSpaceList() : m_pImpl(new Impl) {}
DiskSpaceList::~DiskSpaceList() { delete m_pImpl; }
void DiskSpaceList::AddSection(Component&, const char*) {}
void DiskSpaceList::RemoveSection(Component&, const char*) {}
long long DiskSpaceList::SpaceRequiredOnDrive(const char*) const { return 0; }
