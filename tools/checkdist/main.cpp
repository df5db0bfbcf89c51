// The distribution checker: reads a distribution as setup.exe reads it and says what setup
// would stumble on, one line a finding. It changes nothing on the machine.
#include "CheckerOptions.h"
#include "DistributionChecker.h"
#include "Findings.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    CheckerOptions options = ParseCheckerOptions(arguments);
    if (!options.strProblem.empty()) {
        std::fprintf(stderr, "checkdist: %s\n%s", options.strProblem.c_str(), kCheckerUsage);
        return kCheckerUsageError;
    }
    Findings findings;
    DistributionChecker checker(options.strFolder, findings);
    if (checker.Check())
        for (const std::string& instructions : options.instructions)
            checker.CheckInstructions(instructions);
    if (!options.bQuiet)
        for (const std::string& line : findings.Lines())
            std::printf("%s\n", line.c_str());
    std::printf("%s\n", findings.Summary().c_str());
    std::fflush(stdout);
    return findings.ExitCode();
}
