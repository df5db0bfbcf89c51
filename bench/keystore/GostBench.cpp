// Throughput of the store's GOST 28147-89 routines in MB/s (10^6 bytes a second). Builds as a
// Windows console program and natively; prints one "name MB/s" line per routine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keystore/Gost28147.h"

namespace {

volatile uint8_t g_sink;

template <class F>
double MegabytesPerSecond(size_t bufferSize, double seconds, F&& run) {
    using Clock = std::chrono::steady_clock;
    run();  // warm up
    size_t bytes = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 16; ++i) run();
        bytes += 16 * bufferSize;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return bytes / elapsed / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const size_t size = 16384;  // the buffer size openssl speed reports last
    uint8_t keyBytes[32], synchro[8];
    for (int i = 0; i < 32; ++i) keyBytes[i] = static_cast<uint8_t>(i * 11 + 1);
    for (int i = 0; i < 8; ++i) synchro[i] = static_cast<uint8_t>(i);
    const GostKey key = GostKey::FromBytes(keyBytes);
    std::vector<uint8_t> buffer(size, 0x5A);

    const double ecb = MegabytesPerSecond(size, seconds, [&] { GostEcbEncrypt(key, buffer.data(), size / 8); });
    const double cfbEnc = MegabytesPerSecond(size, seconds, [&] {
        GostCfbEncrypt(key, synchro, buffer.data(), size, buffer.data());
    });
    const double cfbDec = MegabytesPerSecond(size, seconds, [&] {
        GostCfbDecrypt(key, synchro, buffer.data(), size, buffer.data());
    });
    uint8_t mac[8];
    const double imit = MegabytesPerSecond(size, seconds, [&] {
        GostMac(key, synchro, 0xEA, buffer.data(), size, mac);
        buffer[0] ^= mac[0];
    });
    g_sink = buffer[size - 1];
    std::printf("ecb-encrypt %.1f\ncfb-encrypt %.1f\ncfb-decrypt %.1f\nimitation-insert %.1f\n", ecb, cfbEnc, cfbDec, imit);
    return 0;
}
