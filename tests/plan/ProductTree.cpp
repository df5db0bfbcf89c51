/*
 * Builds a small installable product on disk, loads it into an Installer and turns plans into text
 * that tests can compare. The constructor clears the product's registry keys, writes the four
 * scripts and their data files, then calls Load, which can be called again to get a fresh record
 * over the same files. SetStates and States write and read the components' bits in list order, so
 * a test sets them after a load and before it plans or runs.
 */
#include "ProductTree.h"

#include "e2esupport/Registry.h"
#include "e2esupport/TextFiles.h"

#include <gtest/gtest.h>

const char ProductTree::kValuesKey[] = "Software\\Morvalen\\PlanTest";

namespace {
const char kRecordKey[] = "Software\\Morvalen\\Setup\\Products\\Morvalen-Plan";

// Writes one component's script, with install and uninstall sections that share the same file and
// registry lists. The source folder is optional: "a.dat" with "SrcA" gives "a.dat=1,SrcA", and an
// empty folder gives "main.dat=1". `more` must be whole sections ending in a line end.
std::string Script(const std::string& name, const std::string& file, const std::string& sourceFolder,
                   const std::string& more)
{
    return "[Version]\r\nSignature=\"$Windows NT$\"\r\n" + more +
           "[DefaultInstall]\r\nCopyFiles=Own.Files\r\nAddReg=Own.Reg\r\n"
           "[DefaultUninstall]\r\nDelFiles=Own.Files\r\nDelReg=Own.Reg\r\n"
           "[Own.Files]\r\n" + file + "\r\n"
           "[Own.Reg]\r\nHKLM,\"" + ProductTree::kValuesKey + "\",\"" + name + "\",,\"1\"\r\n"
           "[DestinationDirs]\r\nDefaultDestDir=65600\r\n"
           "[SourceDisksNames]\r\n1=\"Plan\",,,\r\n"
           "[SourceDisksFiles]\r\n" + file + "=1" + (sourceFolder.empty() ? "" : "," + sourceFolder) + "\r\n";
}
} // namespace

ProductTree::ProductTree(const std::string& extraMainSections)
{
    // Keys left by a test that was broken off would otherwise look like an installed product.
    e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRecordKey);
    e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kValuesKey);
    EXPECT_TRUE(m_folder.CreateFolder("dst"));
    EXPECT_TRUE(m_folder.WriteText(
        "src\\setup.inf",
        Script("setup", "main.dat", "",
               "[Settings]\r\nProductName=\"Plan\"\r\nCompanyName=Morvalen\r\nInternalProductName=Plan\r\n"
               "[Components]\r\na.inf=A,0\r\nb.inf=B,0\r\n" + extraMainSections)));
    EXPECT_TRUE(m_folder.WriteText("src\\a.inf", Script("a", "a.dat", "SrcA", "[Components]\r\na1.inf=A1,0\r\n")));
    EXPECT_TRUE(m_folder.WriteText("src\\a1.inf", Script("a1", "a1.dat", "SrcA1", "")));
    EXPECT_TRUE(m_folder.WriteText("src\\b.inf", Script("b", "b.dat", "SrcB", "")));
    for (const char* file : {"main.dat", "SrcA\\a.dat", "SrcA1\\a1.dat", "SrcB\\b.dat"})
        EXPECT_TRUE(m_folder.WriteBytes(std::string("src\\") + file, std::string(file) + "\r\n"));
    Load();
}

void ProductTree::Load()
{
    // The old record goes before the new one is made, since both use the same setup.log.
    m_installer.reset();
    m_installer.reset(new Installer());
    Installer& in = *m_installer;
    in.m_strSearchPath = Source();
    in.m_strSourcePath = Source();
    in.m_log.Open(m_folder.PathOf("setup.log").c_str(), false);
    EXPECT_TRUE(in.OpenScript((Source() + "\\setup.inf").c_str()));
    EXPECT_TRUE(in.LoadSettings());
    in.SetDestinationPath(Destination());
    // Counts a.inf, a1.inf and b.inf; the main script is not among them, though Components() lists
    // it first.
    EXPECT_EQ(in.LoadChildren(true), 3);
    in.m_bSilent = true;
    in.m_bMoveLog = false;
}

ProductTree::~ProductTree()
{
    m_installer.reset();
    e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kRecordKey);
    e2e::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kValuesKey);
}

std::string ProductTree::Log() const { return e2e::Cp1251ToUtf8(m_folder.ReadBytes("setup.log").value_or("")); }

void ProductTree::SetStates(const std::vector<unsigned>& states)
{
    const std::vector<Component*>& components = m_installer->Components();
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(states.size(), components.size());
    auto component = components.begin();
    for (unsigned state : states) {
        (*component)->SetSelected((state & kSelected) != 0, false);
        (*component)->SetInstalled((state & kInstalled) != 0, false);
        ++component;
    }
}

std::vector<unsigned> ProductTree::States() const
{
    std::vector<unsigned> states;
    for (const Component* component : m_installer->Components())
        states.push_back(component->State());
    return states;
}

std::vector<std::string> PlanText(const std::vector<PlannedStep>& plan)
{
    std::vector<std::string> lines;
    for (const PlannedStep& entry : plan) {
        std::string line = entry.pStep->szName;
        // The colon comes even when there are no components, which tells an idle walking step from
        // one that does not walk.
        if (entry.pStep->nWalk != StepWalk::kNone) {
            line += ":";
            for (const Component* component : entry.components)
                line += " " + component->FileName();
        }
        if (entry.bDecidedByRun)
            line += std::string(" if ") + entry.pStep->pWhen->szText;
        lines.push_back(line);
    }
    return lines;
}
