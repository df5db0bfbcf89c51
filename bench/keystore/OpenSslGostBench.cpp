// The same measurement through OpenSSL's gost engine (Linux only; built by compare-openssl.sh):
// "gost89" is cipher feedback, "gost89-cbc" stands in for block encryption (the engine has no
// ECB mode; CBC costs one exclusive or a block more), "gost-mac" is the imitation insert.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/engine.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The gost engine's own control code for a MAC key (gost_lcl.h of the engine).
#ifndef EVP_MD_CTRL_SET_KEY
#define EVP_MD_CTRL_SET_KEY (EVP_MD_CTRL_ALG_CTRL + 4)
#endif

namespace {

template <class F>
double MegabytesPerSecond(size_t bufferSize, double seconds, F&& run) {
    using Clock = std::chrono::steady_clock;
    run();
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

double Cipher(ENGINE* e, const char* name, bool decrypt, double seconds, size_t size) {
    const EVP_CIPHER* cipher = ENGINE_get_cipher(e, OBJ_txt2nid(name));
    if (!cipher) {
        std::fprintf(stderr, "no cipher %s in the engine\n", name);
        std::exit(1);
    }
    unsigned char key[32], iv[8];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i * 11 + 1);
    for (int i = 0; i < 8; ++i) iv[i] = static_cast<unsigned char>(i);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, e, key, iv, decrypt ? 0 : 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> buffer(size, 0x5A), out(size + 16);
    const double r = MegabytesPerSecond(size, seconds, [&] {
        int n = 0;
        EVP_CipherUpdate(ctx, out.data(), &n, buffer.data(), static_cast<int>(size));
    });
    EVP_CIPHER_CTX_free(ctx);
    return r;
}

double Mac(ENGINE* e, double seconds, size_t size) {
    unsigned char key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i * 11 + 1);
    const EVP_MD* md = ENGINE_get_digest(e, OBJ_txt2nid("gost-mac"));
    if (!md) return 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::vector<unsigned char> buffer(size, 0x5A);
    double r = 0;
    bool ok = EVP_DigestInit_ex(ctx, md, e) > 0 && EVP_MD_CTX_ctrl(ctx, EVP_MD_CTRL_SET_KEY, 32, key) > 0;
    if (ok)
        r = MegabytesPerSecond(size, seconds, [&] { ok = ok && EVP_DigestUpdate(ctx, buffer.data(), size) > 0; });
    if (!ok) {
        std::fprintf(stderr, "gost-mac cannot be keyed or run\n");
        r = 0;
    }
    EVP_MD_CTX_free(ctx);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    ENGINE_load_builtin_engines();
    ENGINE* e = ENGINE_by_id("gost");
    if (!e || !ENGINE_init(e)) {
        std::fprintf(stderr, "cannot load the gost engine\n");
        return 1;
    }
    ENGINE_ctrl_cmd_string(e, "CRYPT_PARAMS", "id-Gost28147-89-CryptoPro-A-ParamSet", 0);
    const size_t size = 16384;
    std::printf("ecb-encrypt %.1f\n", Cipher(e, "gost89-cbc", false, seconds, size));
    std::printf("cfb-encrypt %.1f\n", Cipher(e, "gost89", false, seconds, size));
    std::printf("cfb-decrypt %.1f\n", Cipher(e, "gost89", true, seconds, size));
    std::printf("imitation-insert %.1f\n", Mac(e, seconds, size));
    ENGINE_finish(e);
    ENGINE_free(e);
    return 0;
}
