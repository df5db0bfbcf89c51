#include "engine/EngineSteps.h"

#include "base/Paths.h"
#include "engine/InstallError.h"
#include "engine/StepContext.h"
#include "keystore/KeyStore.h"
#include "keystore/StoreFormat.h"
#include "script/InfFile.h"

namespace steps {

DWORD ExtractUserKey(StepContext& context)
{
    InfFile& product = context.ProductScript();
    bool declared = product.FindLine("Settings", "StoreHouse");
    std::string keyText = declared ? product.GetString(1, "") : "";
    KeyStore store(KeyStore::StoreFilePath(context.KeySource(), context.ExtractorPath(), context.SourcePath()),
                   declared, keyText, &context.Log());
    const StoreIdentity identity{context.UserId(), context.KeyFile()};
    // The key file is the run's own: a failed run takes it away again, or puts back the one it replaced.
    if (store.IsStorePresent() && identity.IsSet() && storeformat::IsSafeKeyFileName(identity.strKeyFile) &&
        !context.DestinationPath().empty()) {
        const std::string keyPath = JoinPath(context.DestinationPath(), identity.strKeyFile);
        const DWORD attributes = GetFileAttributesA(keyPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            context.NoteCreatedFile(keyPath);
        else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (DWORD error = context.BackupFile(keyPath))
                RaiseError(error);
        }
    }
    if (DWORD error = store.ExtractUserKey(identity, context.DestinationPath()))
        RaiseError(error);
    return 0;
}

} // namespace steps
