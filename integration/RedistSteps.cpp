/*
 * Runs the external programs listed in the run's record, expanding path placeholders through that
 * same record, and turns a false result into ERROR_CANCELLED for the engine.
 */
#include "integration/RedistSteps.h"

#include "engine/Installer.h"
#include "engine/StepContext.h"
#include "integration/ExternalPrograms.h"

namespace steps {

DWORD ExecuteExternalPrograms(StepContext& context)
{
    Installer& record = context.Record();
    ExternalPrograms programs(record.m_programs, context.SourcePath(), context.Log(), context.Window(),
                              [&record](const std::string& text) { return record.ExpandPathPlaceholders(text); });
    return programs.Execute() ? 0 : ERROR_CANCELLED;
}

} // namespace steps
