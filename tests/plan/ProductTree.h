#pragma once
#include "e2esupport/ScratchFolder.h"
#include "engine/Installer.h"
#include "engine/StepRunner.h"

#include <memory>
#include <string>
#include <vector>

// A small product in a scratch folder, loaded as start-up loads it: the main script with two
// components, the first with a child of its own, so that the list order is "setup.inf",
// "a.inf", "a1.inf", "b.inf". Each installs one file into its folder and one registry value.
class ProductTree {
public:
    static const char kValuesKey[];

    explicit ProductTree(const std::string& extraMainSections = "");
    ~ProductTree();
    ProductTree(const ProductTree&) = delete;
    ProductTree& operator=(const ProductTree&) = delete;

    // A fresh record of the product, as the next start would load it; the log starts anew.
    void Load();
    Installer& Record() { return *m_installer; }
    std::string Source() const { return m_folder.PathOf("src"); }
    std::string Destination() const { return m_folder.PathOf("dst"); }
    std::string Log() const;

    // The components' state bits, in list order.
    void SetStates(const std::vector<unsigned>& states);
    std::vector<unsigned> States() const;

private:
    e2e::ScratchFolder m_folder{"plan"};
    std::unique_ptr<Installer> m_installer;
};

// A plan as text, one line a row: its name; for a walking row ":" and the scripts it handles;
// for a row whose condition the run decides, " if " and the condition.
std::vector<std::string> PlanText(const std::vector<PlannedStep>& plan);
