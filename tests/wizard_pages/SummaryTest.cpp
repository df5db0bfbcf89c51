// The summary of the last page: the lists of components a run installs and removes, and the text.
#include "engine/Installer.h"
#include "wizard/SummaryText.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// The closing \r\n matters: Script() glues the body on directly, so without it a body's first
// section name would land on the Signature line.
const char kHeader[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";

std::string Script(const std::string& body) { return kHeader + body; }

// A product of two visible components (the first with a child) around a hidden one whose two
// children stand in its place:
//   alpha (alpha1), hidden (eta1, eta2), beta
struct Product {
    // Members are destroyed in reverse order, so dir is declared first to outlive installer.
    ScratchFolder dir;
    Installer installer;

    // The settings text is pasted between the [Settings] entries and [Components]. It may add
    // entries and then open sections of its own, but it must end with \r\n, or the [Components]
    // line would be joined to its last line.
    explicit Product(const std::string& settings = "")
    {
        dir.WriteAnsi("setup.inf", Script("[Settings]\r\nProductName=Шлюз\r\nSubDirectory=Gate\r\n" + settings +
                                          "[Components]\r\nalpha.inf=Alpha,0\r\nhidden.inf=Hidden,100\r\n"
                                          "beta.inf=Beta,0\r\n"));
        dir.WriteAnsi("alpha.inf", Script("[Settings]\r\nTitle=\"Альфа\"\r\n[Components]\r\nalpha1.inf=A1,0\r\n"));
        dir.WriteAnsi("alpha1.inf", Script("[Settings]\r\nTitle=\"Альфа-1\"\r\n"));
        dir.WriteAnsi("hidden.inf", Script("[Settings]\r\nTitle=\"Скрытый\"\r\n[Components]\r\neta1.inf=E1,0\r\n"
                                           "eta2.inf=E2,0\r\n"));
        dir.WriteAnsi("eta1.inf", Script("[Settings]\r\nTitle=\"Эта-1\"\r\n"));
        dir.WriteAnsi("eta2.inf", Script("[Settings]\r\nTitle=\"Эта-2\"\r\n"));
        dir.WriteAnsi("beta.inf", Script("[Settings]\r\nTitle=\"Бета\"\r\n"));
        // All scripts share the scratch folder, so both paths point there. They are set before the
        // main script is opened and its children are loaded.
        installer.m_strSearchPath = dir.Path();
        installer.m_strSourcePath = dir.Path();
        EXPECT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
        // Six is three components from setup.inf plus alpha1, eta1 and eta2; the installer itself
        // is not counted. Googletest's ASSERT macros return from the function and cannot be used
        // in a constructor, so a failure here is recorded but the test goes on with whatever was
        // loaded.
        EXPECT_EQ(installer.LoadChildren(true), 6);
    }

    // Each component's state: "i" installed, "s" selected, "is" both, "" neither.
    void SetStates(const std::map<std::string, std::string>& states)
    {
        // Components() also yields the installer itself, which is skipped because the map
        // describes only its descendants.
        for (Component* c : installer.Components()) {
            if (c == &installer)
                continue;
            // Keys must match FileName(), for example "alpha1.inf". A component missing from the
            // map counts as "", so both its flags are cleared, and a key that matches no component
            // is silently ignored.
            auto it = states.find(c->FileName());
            const std::string state = it == states.end() ? "" : it->second;
            c->SetInstalled(state.find('i') != std::string::npos, false);
            c->SetSelected(state.find('s') != std::string::npos, false);
        }
    }
};

TEST(SummaryListsTest, EachModeListsWhatItChangesIndentedByLevel)
{
    // Compared flag by flag, alpha stays, alpha1 is to be added, eta2 stays out, and hidden, eta1
    // and beta are to be removed. Of these three only eta1 and beta give a line, because hidden
    // never shows.
    const std::map<std::string, std::string> mixed = {{"alpha.inf", "is"}, {"alpha1.inf", "s"}, {"hidden.inf", "i"},
                                                      {"eta1.inf", "i"},   {"eta2.inf", ""},    {"beta.inf", "i"}};
    // Nothing is installed and all six are selected, yet five lines are expected, as hidden has
    // none.
    const std::map<std::string, std::string> allSelected = {{"alpha.inf", "s"},  {"alpha1.inf", "s"},
                                                            {"hidden.inf", "s"}, {"eta1.inf", "s"},
                                                            {"eta2.inf", "s"},   {"beta.inf", "s"}};
    struct {
        const char* name;
        int mode;
        const std::map<std::string, std::string>* states;
        // One tab per level starts each line, and \r\n stands only between lines, so an empty list
        // is "".
        const char* install;
        const char* remove;
    } const cases[] = {
        // The hidden one adds no line; its children stand one level up, in its place.
        {"typical, nothing installed", kSetupTypical, &allSelected,
         "\tАльфа\r\n\t\tАльфа-1\r\n\tЭта-1\r\n\tЭта-2\r\n\tБета", ""},
        // An unchanged parent adds nothing: its changed child moves up to the first level.
        {"add/remove", kSetupAddRemove, &mixed, "\tАльфа-1", "\tЭта-1\r\n\tБета"},
        {"custom", kSetupCustom, &mixed, "\tАльфа-1", "\tЭта-1\r\n\tБета"},
        // Reinstall and remove-all look at what is installed now, whatever is selected.
        {"reinstall", kSetupReinstall, &mixed, "\tАльфа\r\n\tЭта-1\r\n\tБета", ""},
        {"remove all", kSetupRemoveAll, &mixed, "", "\tАльфа\r\n\tЭта-1\r\n\tБета"},
        {"nothing changes", kSetupAddRemove, &allSelected, "\tАльфа\r\n\t\tАльфа-1\r\n\tЭта-1\r\n\tЭта-2\r\n\tБета",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh product for each case keeps flags from carrying over to the next.
        Product product;
        product.SetStates(*c.states);
        const SummaryLists lists = BuildSummaryLists(product.installer, c.mode);
        // The lists come back in the ANSI code page, so they are converted before being compared
        // with the UTF-8 literals.
        EXPECT_EQ(AnsiToUtf8(lists.strInstall), c.install);
        EXPECT_EQ(AnsiToUtf8(lists.strRemove), c.remove);
    }
}

// Outer is hidden and adds no line, so its whole subtree moves up by one: Mid gets one tab and
// Leaf, its child, gets two.
TEST(SummaryListsTest, AHiddenParentOfAVisibleParentKeepsTheLevelsBelow)
{
    ScratchFolder dir;
    dir.WriteAnsi("setup.inf", Script("[Components]\r\nouter.inf=O,110\r\n"));
    dir.WriteAnsi("outer.inf", Script("[Settings]\r\nTitle=Outer\r\n[Components]\r\nmid.inf=M,10\r\n"));
    dir.WriteAnsi("mid.inf", Script("[Settings]\r\nTitle=Mid\r\n[Components]\r\nleaf.inf=L,0\r\n"));
    dir.WriteAnsi("leaf.inf", Script("[Settings]\r\nTitle=Leaf\r\n"));
    Installer installer;
    installer.m_strSearchPath = dir.Path();
    installer.m_strSourcePath = dir.Path();
    ASSERT_TRUE(installer.OpenScript(dir.File("setup.inf").c_str()));
    ASSERT_EQ(installer.LoadChildren(true), 3);
    // Only the root is called, with true as the second argument, where SetStates passes false and
    // visits each component itself.
    installer.SetInstalled(false, true);
    installer.SetSelected(true, true);
    const SummaryLists lists = BuildSummaryLists(installer, kSetupTypical);
    EXPECT_EQ(lists.strInstall, "\tMid\r\n\t\tLeaf");
    EXPECT_EQ(lists.strRemove, "");
}

// The input is filled by hand, so the text is checked without any script or Installer. Each part
// ends with \r\n except the desktop answer, which closes the text without one.
TEST(SummaryTextTest, PartsFollowTheModeTheListsAndTheShortcuts)
{
    // The lists are already indented; the text places them under their headings unchanged.
    SummaryLists both;
    both.strInstall = "\tA\r\n\t\tA1";
    both.strRemove = "\tB";
    struct {
        const char* name;
        int mode;
        const char* modeName;
        SummaryLists lists;
        // Without a link group both the Start-menu and the desktop parts vanish, even when desktop
        // is true, as the last case shows.
        bool hasLinkGroup;
        bool desktop;
        bool maintenance;
        // Drops only the desktop line; the Start-menu folder stays.
        bool hideDesktop;
        const char* expected;
    } const cases[] = {
        {"first installation with shortcuts", kSetupTypical, "Типичная", both, true, true, false, false,
         "Выбран тип установки: \r\n\tТипичная\r\nПапка для установки: \r\n\tC:\\Gate\r\n"
         "Устанавливаемые компоненты: \r\n\tA\r\n\t\tA1\r\nУдаляемые компоненты: \r\n\tB\r\n"
         "Папка в \"Старт меню\": \r\n\tШлюз\r\nЯрлыки на Рабочем столе: \r\n\tда"},
        {"no desktop shortcuts", kSetupCustom, "Выборочная", SummaryLists{"\tA", ""}, true, false, false, false,
         "Выбран тип установки: \r\n\tВыборочная\r\nПапка для установки: \r\n\tC:\\Gate\r\n"
         "Устанавливаемые компоненты: \r\n\tA\r\n"
         "Папка в \"Старт меню\": \r\n\tШлюз\r\nЯрлыки на Рабочем столе: \r\n\tнет"},
        {"the desktop line hidden", kSetupMinimal, "Минимальная", SummaryLists{"\tA", ""}, true, true, false, true,
         "Выбран тип установки: \r\n\tМинимальная\r\nПапка для установки: \r\n\tC:\\Gate\r\n"
         "Устанавливаемые компоненты: \r\n\tA\r\nПапка в \"Старт меню\": \r\n\tШлюз\r\n"},
        {"maintenance has no Start-menu part", kSetupReinstall, "Установить снова", SummaryLists{"\tA", ""}, true, true,
         true, false,
         "Выбран тип установки: \r\n\tУстановить снова\r\nПапка для установки: \r\n\tC:\\Gate\r\n"
         "Устанавливаемые компоненты: \r\n\tA\r\n"},
        {"removing everything names no folder", kSetupRemoveAll, "Удалить всё", SummaryLists{"", "\tA\r\n\tB"}, false,
         false, true, false, "Выбран тип установки: \r\n\tУдалить всё\r\nУдаляемые компоненты: \r\n\tA\r\n\tB\r\n"},
        {"no lists, no links", kSetupAddRemove, "Добавить/Удалить", SummaryLists{}, false, true, false, false,
         "Выбран тип установки: \r\n\tДобавить/Удалить\r\nПапка для установки: \r\n\tC:\\Gate\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryInput input;
        input.nMode = c.mode;
        input.strModeName = Utf8ToAnsi(c.modeName);
        // Set for every case, including remove-all, whose expected text must leave it out.
        input.strDestination = "C:\\Gate";
        input.lists = c.lists;
        input.bHasLinkGroup = c.hasLinkGroup;
        input.strStartMenuFolder = Utf8ToAnsi("Шлюз");
        input.bDesktop = c.desktop;
        input.bMaintenance = c.maintenance;
        input.bHideDesktopShortcut = c.hideDesktop;
        EXPECT_EQ(AnsiToUtf8(BuildSummaryText(input)), c.expected);
    }
}

// Values are inserted without being scanned again. If they were, the "%s" inside "50%s" would take
// the second value and give "502.9(%s).".
TEST(SummaryTextTest, AValueHoldingAPlaceholderIsNotFilledAgain)
{
    EXPECT_EQ(FillPlaceholders("%s(%s).", {"50%s", "2.9"}), "50%s(2.9).");
    // A placeholder with no value left becomes empty, and the space before it stays.
    EXPECT_EQ(FillPlaceholders("a %s b %s", {"x"}), "a x b ");
    // Surplus values are ignored.
    EXPECT_EQ(FillPlaceholders("none", {"x"}), "none");
    // A long value must come through whole: the result is 5002 characters, brackets included.
    const std::string longValue(5000, 'z');
    EXPECT_EQ(FillPlaceholders("[%s]", {longValue}), "[" + longValue + "]");
}

// From the record as the wizard leaves it: the script's shortcuts and its "HideDesktopShortcut".
TEST(SummaryTextTest, TheRecordGivesModeFolderListsAndFirstLinkGroup)
{
    struct {
        const char* name;
        const char* settings;
        bool maintenance;
        const char* tail; // after the components
    } const cases[] = {
        {"first installation", "", false,
         "Папка в \"Старт меню\": \r\n\tМорвален Шлюз\r\nЯрлыки на Рабочем столе: \r\n\tда"},
        {"desktop line hidden", "HideDesktopShortcut\r\n", false, "Папка в \"Старт меню\": \r\n\tМорвален Шлюз\r\n"},
        {"maintenance", "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's settings come first, so HideDesktopShortcut still falls under [Settings]
        // before [Shell links] opens.
        Product product(std::string(c.settings) + "[Shell links]\r\nGate.Programs=\"Морвален Шлюз\",0\r\n"
                                                  "Gate.Other=\"Другое\",0\r\n");
        // This must stop the test on failure, since the next line indexes the first group. Only
        // that group's name is expected in the text; "Другое" must not appear.
        ASSERT_EQ(product.installer.m_linkGroups.size(), 2u);
        product.installer.m_linkGroups[0].bDesktop = true;
        product.installer.m_bMaintenance = c.maintenance;
        product.installer.m_nSetupType = kSetupTypical;
        product.installer.SetDestinationPath("C:\\Program Files\\Gate");
        // Alpha1 and the hidden branch are left out of the map and so are unselected. With nothing
        // installed, the text has two components to install and no removal part.
        product.SetStates({{"alpha.inf", "s"}, {"beta.inf", "s"}});
        EXPECT_EQ(
            AnsiToUtf8(BuildSummaryText(SummaryInputFor(product.installer))),
            std::string("Выбран тип установки: \r\n\tТипичная\r\nПапка для установки: \r\n\tC:\\Program Files\\Gate\r\n"
                        "Устанавливаемые компоненты: \r\n\tАльфа\r\n\tБета\r\n") +
                c.tail);
    }
}

} // namespace
