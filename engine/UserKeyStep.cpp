#include "engine/EngineSteps.h"

#include "engine/InstallError.h"
#include "engine/StepContext.h"
#include "keystore/KeyStore.h"
#include "script/InfFile.h"

namespace steps {

DWORD ExtractUserKey(StepContext& context)
{
    InfFile& product = context.ProductScript();
    bool declared = product.FindLine("Settings", "StoreHouse");
    std::string keyText = declared ? product.GetString(1, "") : "";
    KeyStore store(KeyStore::StoreFilePath(context.KeySource(), context.ExtractorPath(), context.SourcePath()),
                   declared, keyText, &context.Log());
    if (DWORD error = store.ExtractUserKey({context.UserId(), context.KeyFile()}, context.DestinationPath()))
        RaiseError(error);
    return 0;
}

} // namespace steps
