// Writes seed inputs for the fuzzers: well-formed values built with the builder's own code.
#include <cstdio>
#include <string>
#include <vector>

#include "keystore/StoreFormat.h"
#include "tools/mkstore/StoreBuilder.h"

namespace {
void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
void Append(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    uint8_t container[38];
    for (int i = 0; i < 38; ++i) container[i] = static_cast<uint8_t>(i * 5);
    const uint8_t synchro[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string password = "Secret-1";
    storeformat::SecretBytes keyFile;
    storebuilder::BuildKeyFile(password, container, synchro, keyFile);

    std::vector<uint8_t> keySeed = {static_cast<uint8_t>(password.size())};
    Append(keySeed, password);
    Append(keySeed, keyFile.data(), keyFile.size());
    Write(dir + "/key_file/valid", keySeed);

    const storeformat::StoreKey storeKey = storeformat::MakeStoreKey("");
    std::vector<uint8_t> directory;
    storebuilder::AppendDirectoryRecord("Petrov", "p.key", directory);
    storebuilder::AppendDirectoryRecord("Ivanov", "ivanov.key", directory);
    std::vector<uint8_t> plainDirectory = directory;
    Write(dir + "/value_stream/directory", storebuilder::MakeValueStream(plainDirectory.data(), plainDirectory.size()));
    storeformat::EncipherWithStoreKey(storeKey, directory.data(), directory.size());
    const std::vector<uint8_t> dirStream = storebuilder::MakeValueStream(directory.data(), directory.size());
    std::vector<uint8_t> entry(keyFile.data(), keyFile.data() + keyFile.size());
    storeformat::EncipherWithStoreKey(storeKey, entry.data(), entry.size());
    const std::vector<uint8_t> entryStream = storebuilder::MakeValueStream(entry.data(), entry.size());

    std::vector<uint8_t> image = {6};
    Append(image, "ivanov");
    image.push_back(static_cast<uint8_t>(password.size()));
    Append(image, password);
    const uint32_t n = static_cast<uint32_t>(dirStream.size());
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(n >> (8 * i)));
    Append(image, dirStream.data(), dirStream.size());
    Append(image, entryStream.data(), entryStream.size());
    Write(dir + "/store_image/valid", image);

    std::vector<uint8_t> cipher(40 + 41, 7);
    Write(dir + "/cipher/seed", cipher);
    return 0;
}
