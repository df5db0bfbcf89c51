#pragma once
#include "SetupRun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

// A small real product in a distribution: a main script with a readme, a required core with a
// configuration file, an optional client and an optional tools component, each with its files
// in a folder of its own.
struct ProductFiles {
    static const char* const kCoreData;
    static const char* const kClientData;
};

void WriteProduct(const Distribution& d, const std::string& extraCore = "", const std::string& extraSettings = "");

// Installation instructions; `components` empty means no [Components] section.
std::string Instructions(int setupType, const std::string& components = "", const std::string& more = "");

// The product folder's file as bytes, or "<missing>".
std::string FileOrMissing(const std::string& path);

// The product record value, or "<missing>".
std::string RecordValue(const char* name);

// Every file below a folder with its bytes, keyed by relative path; folders end in "\".
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& prefix = "");

// Every value of the product record with its text.
std::map<std::string, std::string> RecordSnapshot();

// One operation waiting for the next start in PendingFileRenameOperations, with the paths as
// recorded ("\??\" in front, "!" before a replacing target); the target is empty for a deletion.
struct PendingRename {
    std::string source;
    std::string target;
};
std::vector<PendingRename> PendingRenames();
// A recorded path without its "\??\" and "!" marks.
std::string PendingPath(const std::string& recorded);
// The operations of `after` that `before` did not hold.
std::vector<PendingRename> NewPendingRenames(const std::vector<PendingRename>& before,
                                             const std::vector<PendingRename>& after);
std::string DescribePendingRenames(const std::vector<PendingRename>& renames);

const char kAnswerAll[] = "default press OK";

namespace texts {
const char kInstallationError[] = "В ходе инсталляции возникла ошибка.";
const char kUserFilesLeft[] = "Внимание: в папке с программой остались файлы";
const char kRemovalComplete[] = "Удаление элементов программы успешно завершено.";
} // namespace texts

// A product installed into a scratch folder: installation from the distribution, maintenance
// runs of the setup copy in the product folder.
class InstallBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A silent first installation from the distribution into m_destination.
    SetupResult InstallFirst(const std::string& instructions, const std::string& script = kAnswerAll,
                             const std::string& extra = "");
    // A silent maintenance run of the setup copy in the product folder.
    SetupResult Maintain(const std::string& instructions, const std::string& script = kAnswerAll,
                         const std::string& extra = "");

    std::string Product(const std::string& relative) const { return m_destination + "\\" + relative; }

    Distribution m_dist;
    ScratchFolder m_target{"target"};
    std::string m_destination;
};

} // namespace e2e
