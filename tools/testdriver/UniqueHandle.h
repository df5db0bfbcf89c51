#pragma once
// The driver owns its handles with the project's own wrappers.
#include "base/Handles.h"

namespace testdriver {

template <typename T, typename Traits>
using UniqueHandle = ::UniqueResource<T, Traits>;

using UniqueKernelObject = ::UniqueHandle;
using UniqueFile = ::UniqueFile;
using UniqueRegistryKey = ::UniqueRegKey;
using UniqueFind = ::UniqueFindHandle;
using UniqueModule = ::UniqueLibrary;

}  // namespace testdriver
