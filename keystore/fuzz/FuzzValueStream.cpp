// The value-stream rule and the directory parser on any bytes.
#include <cstdlib>
#include <vector>

#include "keystore/StoreFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0, valueSize = 0;
    if (storeformat::ParseValueStream(data, size, offset, valueSize) == storeformat::ValueStreamResult::Ok) {
        if (offset > size || valueSize > size - offset) std::abort();
        std::vector<storeformat::DirectoryRecord> records;
        if (storeformat::ParseDirectory(data + offset, valueSize, records)) {
            if (records.size() * storeformat::kRecordSize != valueSize) std::abort();
            for (const auto& r : records)
                if (r.strIdentifier.size() > 15 || r.strKeyFile.size() > 15) std::abort();
            storeformat::FindDirectoryRecord(records, "Ivanov");
        }
    }
    return 0;
}
