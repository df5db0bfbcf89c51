#pragma once
#include "script/ExternalProgram.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class SetupLog;

// The programs of [Execute] run before the files of a first installation: each from the
// distribution's "redist" folder, else extracted from the numbered cabinets redist1.cab,
// redist2.cab, ... (asking for each missing disk) into %TEMP%\Redist, run there and deleted.
class ExternalPrograms {
public:
    using Expand = std::function<std::string(const std::string&)>;
    ExternalPrograms(const std::vector<ExternalProgram>& programs, const std::string& sourcePath, SetupLog& log,
                     HWND window, Expand expand);

    // True when every program ran and returned what it should.
    bool Execute();
    // Runs one program from a folder; shows and logs why when it fails.
    bool Run(const ExternalProgram& program, const std::string& folder);

private:
    friend struct CabinetWalk;
    bool ExecuteFromCabinets(const std::string& extractFolder);
    // The disk holding cabinet `number`; the answered folder, or empty when the user cancelled.
    std::string AskForDisk(unsigned number, const std::string& folder);
    int FindPending(const std::string& memberName) const;
    bool AllDone() const;

    const std::vector<ExternalProgram>& m_programs;
    std::vector<bool> m_done;
    std::string m_strSourcePath;
    SetupLog& m_log;
    HWND m_hWnd;
    Expand m_expand;
    std::string m_strCabinetFolder;
    unsigned m_nCabinet = 1;
};
