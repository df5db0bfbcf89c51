#include "script/SilentInstructions.h"

#include "base/Paths.h"

namespace {
const int kSourceKindExtractor = 3;
}

bool IsRootedInstructionsName(const std::string& name)
{
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
}

std::string InstructionsBaseFolder(int sourceKind, const std::string& extractorPath, const std::string& sourcePath)
{
    std::string folder = sourceKind == kSourceKindExtractor ? FolderOfPath(extractorPath) : sourcePath;
    // A drive root ("X:\") already ends in its separator.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

std::string JoinDestination(const std::string& left, const std::string& right)
{
    if (right.empty())
        return left;
    std::string path = left;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path.append(right, right[0] == '\\' ? 1 : 0, std::string::npos);
}

std::string DefaultDestinationPath(const std::string& programFiles, const std::string& subDirectory,
                                   const std::string& productName)
{
    return JoinDestination(programFiles, subDirectory.empty() ? productName : subDirectory);
}
