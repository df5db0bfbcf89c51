#pragma once
#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

// The run's one SetupAPI file queue, the default callback's context, and the files the commit
// created where none existed before (deleted again when the run fails).
struct FileQueueRecord {
    HSPFILEQ hQueue = INVALID_HANDLE_VALUE;
    PVOID pDefaultContext = nullptr;
    std::vector<std::string> createdFiles;
};
